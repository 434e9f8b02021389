// The register editor: A, the five flags, B-L and SP edited in place on the
// simulator's register panel.
#pragma once

// Edits ron (registers by register code) and pris (flags Z M C AC P) in
// place, starting at A; returns the stack pointer as it stands when the
// editor ends.
int wregistr(int SP, int* ron, int* pris);
