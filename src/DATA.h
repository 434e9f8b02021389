// The instruction table: mnemonic texts and opcodes by row. Row numbers are
// stored in every line and every program file, so they never change.
#pragma once

#include <cstdint>

constexpr int16_t lmin1b = 201;  // first two-byte row
constexpr int16_t lmax1b = 218;
constexpr int16_t lmin2b = 219;  // first three-byte row
constexpr int16_t lmax2b = 244;
// The rows after the instructions: data and operand lines, one byte each.
constexpr int16_t kRowDan = 245;  // a byte typed as data ("DAN")
constexpr int16_t kRowData = 246, kRowPort = 247, kRowLow = 248, kRowHigh = 249;
constexpr int16_t maxcom = kRowDan + 1;  // one past the "DAN" row
constexpr int16_t lminp = 226;   // rows whose operand is a jump address
constexpr int16_t lmaxp = 244;

extern const char* const mcod[250];  // code page 866 texts, rows 0..249
extern const int16_t cod[245];       // opcodes, rows 0..244

// Row by mnemonic: the first row 1..244 whose text is a case-insensitive
// prefix of text; 245 when none.
int lookup_mnemonic(const char* text);
// Row by opcode: the first row 0..244 with that code; -1 when none.
int lookup_code(int code);
// Bytes the instruction of a row takes: 1, 2 or 3 (1 for row 0 and the
// data and operand rows 245..249, each of which is one byte).
int row_length(int row);
