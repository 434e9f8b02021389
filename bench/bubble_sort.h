// The bubble sort that the native and the browser benchmarks both time: the
// 3196 bytes from 8000 until a pass swaps nothing, loaded at 0800.
#pragma once

#include <vector>

inline const std::vector<int> kBubbleSort = {
    0x1E, 0x00,              // 0800 MVI E,0
    0x21, 0x00, 0x80,        // 0802 LXI H,8000
    0x01, 0x7B, 0x0C,        // 0805 LXI B,3195
    0x7E, 0x23, 0xBE,        // 0808 MOV A,M; INX H; CMP M
    0xDA, 0x18, 0x08,        // 080B JC 0818
    0xCA, 0x18, 0x08,        // 080E JZ 0818
    0x56, 0x77, 0x2B, 0x72,  // 0811 MOV D,M; MOV M,A; DCX H; MOV M,D
    0x23, 0x1E, 0x01,        // 0815 INX H; MVI E,1
    0x0B, 0x78, 0xB1,        // 0818 DCX B; MOV A,B; ORA C
    0xC2, 0x08, 0x08,        // 081B JNZ 0808
    0x7B, 0xB7,              // 081E MOV A,E; ORA A
    0xC2, 0x00, 0x08,        // 0820 JNZ 0800
    0x76,                    // 0823 HLT
};
