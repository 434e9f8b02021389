// The simulator's F6 command menu and its introductory page.
#pragma once

int menuw(int n);
