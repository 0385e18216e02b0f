#include "catalogue/Modelcatalogue.h"

#include "platform/Edition.h"

#include <array>
#include <string_view>

namespace {

// Family and variant as the device reports them in registers 65200 and 65201 (zero-extended),
// then the model name. Row index = type code. Names are compared exactly: the suffixes " old",
// " OLD", "-OLD" and the "x" prefix of the two hidden KNX rows are part of them. Seventeen names
// occur twice (the BIG IO twins of older module rows, and "TULK-MBUS2-ETH"); the identification
// pair 0x2000/0x14 occurs in rows 67 and 71, so row 71 is never the result of an identification.
constexpr std::array<ModelCatalogueEntry, ModelCatalogue::RowCount> kRows{{
    {0x0, 0x2, "TULK-MBUS-MODBUS"},                 // 0
    {0x0, 0x1, "TULK-MBUS2-MODBUS"},                // 1
    {0x1, 0x1, "TULK-DALI-MODBUS"},                 // 2
    {0x1, 0x2, "TULK-DALI-ASCII"},                  // 3
    {0x4, 0x0, "TULK-ZORVA-12DI8RO-40A"},           // 4
    {0x5, 0x0, "xTULK-KNX-MODBUS"},                 // 5
    {0x2, 0x1, "TULK-DMX-MODBUS"},                  // 6
    {0x2, 0x2, "TULK-DMX-ASCII"},                   // 7
    {0x0, 0x4, "TULK-MBUST-MODBUS"},                // 8
    {0x0, 0x3, "TULK-MBUS3-MODBUS"},                // 9
    {0x0, 0x5, "TULK-MBUS4-MODBUS"},                // 10
    {0x5, 0x1, "xTULK-KNX-ASCII"},                  // 11
    {0x6, 0x1, "TULK-2RI-MODBUS"},                  // 12
    {0x6, 0x2, "TULK-2RI-ASCII"},                   // 13
    {0x7, 0x1, "TULK-ENOCEAN-MODBUS"},              // 14
    {0x7, 0x2, "TULK-ENOCEAN-ASCII"},               // 15
    {0x8, 0x1, "TULK-KNX-MODBUS"},                  // 16
    {0x8, 0x2, "TULK-KNX-ASCII"},                   // 17
    {0x8, 0x3, "TULK-KNX-MBMASTER"},                // 18
    {0x9, 0x1, "TULK-RS232-MODBUS"},                // 19
    {0x9, 0x2, "TULK-RS232-ASCII"},                 // 20
    {0xA, 0x1, "TULK-1RO-MODBUS"},                  // 21
    {0xA, 0x2, "TULK-1RO-ASCII"},                   // 22
    {0xB, 0x1, "TULK-4AIU-MODBUS"},                 // 23
    {0xB, 0x2, "TULK-4AIU-ASCII"},                  // 24
    {0xC, 0x1, "TULK-4AOU-MODBUS"},                 // 25
    {0xC, 0x2, "TULK-4AOU-ASCII"},                  // 26
    {0xD, 0x1, "TULK-2AIU2AOU-MODBUS"},             // 27
    {0xD, 0x2, "TULK-2AIU2AOU-ASCII"},              // 28
    {0xE, 0x1, "TULK-2RTD-MODBUS"},                 // 29
    {0xE, 0x2, "TULK-2RTD-ASCII"},                  // 30
    {0xF, 0x1, "TULK-1LED-MODBUS"},                 // 31
    {0xF, 0x2, "TULK-1LED-ASCII"},                  // 32
    {0x10, 0x1, "TULK-1EGY-MODBUS"},                // 33
    {0x10, 0x2, "TULK-1EGY-ASCII"},                 // 34
    {0x11, 0x1, "TULK-1S0-MODBUS"},                 // 35
    {0x11, 0x2, "TULK-1S0-ASCII"},                  // 36
    {0x1000, 0x1, "TULK-16DI8RO-SIO-OLD"},          // 37
    {0x1000, 0x2, "TULK-16DI8RO-ASCII"},            // 38
    {0x1000, 0x3, "TULK-4LED-SIO"},                 // 39
    {0x1000, 0x4, "TULK-4LED-ASCII"},               // 40
    {0x1000, 0x5, "TULK-8RTD-SIO"},                 // 41
    {0x1000, 0x6, "TULK-8RTD-ASCII"},               // 42
    {0x1000, 0x7, "TULK-32DI-SIO"},                 // 43
    {0x1000, 0x8, "TULK-32DI-ASCII"},               // 44
    {0x1000, 0x9, "TULK-12AIU-SIO"},                // 45
    {0x1000, 0xA, "TULK-12AIU-ASCII"},              // 46
    {0x1000, 0xB, "TULK-12AII-SIO"},                // 47
    {0x1000, 0xC, "TULK-12AII-ASCII"},              // 48
    {0x1000, 0xD, "TULK-12AOU-SIO"},                // 49
    {0x1000, 0xE, "TULK-12AOU-ASCII"},              // 50
    {0x1000, 0xF, "TULK-12AOI-SIO"},                // 51
    {0x1000, 0x10, "TULK-12AOI-ASCII"},             // 52
    {0x1000, 0x11, "TULK-14RI-SIO"},                // 53
    {0x1000, 0x12, "TULK-14RI-ASCII"},              // 54
    {0x1000, 0x13, "TULK-30DO-SIO"},                // 55
    {0x1000, 0x14, "TULK-30DO-ASCII"},              // 56
    {0x1000, 0x15, "TULK-8CO-SIO"},                 // 57
    {0x1000, 0x16, "TULK-8CO-ASCII"},               // 58
    {0x1000, 0x17, "TULK-8COBI-SIO"},               // 59
    {0x1000, 0x18, "TULK-8COBI-ASCII"},             // 60
    {0x2000, 0x1, "TULK-MBUST-ETH"},                // 61
    {0x2000, 0x2, "TULK-MBUS-ETH"},                 // 62
    {0x2000, 0x3, "TULK-MBUS2-ETH"},                // 63
    {0x2000, 0x4, "TULK-MBUS3-ETH"},                // 64
    {0x2000, 0x5, "TULK-MBUS4-ETH"},                // 65
    {0x2000, 0xA, "TULK-KNX-ETH old"},              // 66
    {0x2000, 0x14, "TULK-ENOCEAN-ETH"},             // 67
    {0x2000, 0x15, "TULK-ENOCEANUS-ETH"},           // 68
    {0x12, 0x1, "TULK-2S0-MODBUS"},                 // 69
    {0x12, 0x2, "TULK-2S0-ASCII"},                  // 70
    {0x2000, 0x14, "TULK-2RTD-ETH OLD"},            // 71
    {0x1000, 0x19, "TULK-48RI-SIO"},                // 72
    {0x1000, 0x1A, "TULK-48RI-ASCII"},              // 73
    {0x1000, 0x1B, "TULK-64DI-SIO"},                // 74
    {0x1000, 0x1C, "TULK-64DI-ASCII"},              // 75
    {0x1000, 0x1D, "TULK-20DI8SB-SIO"},             // 76
    {0x1000, 0x1E, "TULK-20DI8SB-ASCII"},           // 77
    {0x13, 0x1, "TULK-2RO-MODBUS"},                 // 78
    {0x13, 0x2, "TULK-2RO-ASCII"},                  // 79
    {0x14, 0x1, "TULK-2SO-MODBUS"},                 // 80
    {0x14, 0x2, "TULK-2SO-ASCII"},                  // 81
    {0x15, 0x1, "TULK-4DI-MODBUS"},                 // 82
    {0x15, 0x2, "TULK-4DI-ASCII"},                  // 83
    {0x1000, 0x1F, "TULK-60DO-SIO"},                // 84
    {0x1000, 0x20, "TULK-8SB-SIO"},                 // 85
    {0x1000, 0x21, "TULK-10DI4SB-SIO"},             // 86
    {0x1000, 0x22, "TULK-4SB-SIO"},                 // 87
    {0x2000, 0x1000, "TULK-2RTD-SIO"},              // 88
    {0x2000, 0x2000, "TULK-2RTD-ETH"},              // 89
    {0x2001, 0x1000, "TULK-2RI-SIO"},               // 90
    {0x2001, 0x2000, "TULK-2RI-ETH"},               // 91
    {0x2002, 0x1000, "TULK-4DI-SIO"},               // 92
    {0x2002, 0x2000, "TULK-4DI-ETH"},               // 93
    {0x2003, 0x1000, "TULK-1RO-SIO"},               // 94
    {0x2003, 0x2000, "TULK-1RO-ETH"},               // 95
    {0x2004, 0x1000, "TULK-2RO-SIO"},               // 96
    {0x2004, 0x2000, "TULK-2RO-ETH"},               // 97
    {0x2005, 0x1000, "TULK-2SSR-SIO"},              // 98
    {0x2005, 0x2000, "TULK-2SSR-ETH"},              // 99
    {0x2080, 0x1000, "TULK-4AIU-SIO"},              // 100
    {0x2080, 0x2000, "TULK-4AIU-ETH"},              // 101
    {0x2081, 0x1000, "TULK-4AOU-SIO"},              // 102
    {0x2081, 0x2000, "TULK-4AOU-ETH"},              // 103
    {0x2082, 0x1000, "TULK-2AIU2AOU-SIO"},          // 104
    {0x2082, 0x2000, "TULK-2AIU2AOU-ETH"},          // 105
    {0x2100, 0x1000, "TULK-1LED-SIO"},              // 106
    {0x2100, 0x2000, "TULK-1LED-ETH"},              // 107
    {0x1000, 0x23, "TULK-10SSR-SIO"},               // 108
    {0x2110, 0x1000, "TULK-DMX-SIO"},               // 109
    {0x2110, 0x2000, "TULK-DMX-ETH"},               // 110
    {0x2120, 0x1000, "TULK-KNX-SIO"},               // 111
    {0x2120, 0x2000, "TULK-KNX-ETH"},               // 112
    {0x2130, 0x1000, "TULK-ENO-SIO"},               // 113
    {0x2130, 0x2000, "TULK-ENO-ETH"},               // 114
    {0x1000, 0x24, "TULK-S16DI8PO-SIO"},            // 115
    {0x1000, 0x25, "TULK-S8PO-SIO"},                // 116
    {0x2140, 0x1000, "TULK-MBUS2-SIO"},             // 117
    {0x2140, 0x1001, "TULK-MBUS8-SIO"},             // 118
    {0x2140, 0x1002, "TULK-MBUS24-SIO"},            // 119
    {0x2140, 0x1003, "TULK-MBUS48-SIO"},            // 120
    {0x2140, 0x1004, "TULK-MBUS64-SIO"},            // 121
    {0x2140, 0x2000, "TULK-MBUS2-ETH"},             // 122
    {0x2140, 0x2001, "TULK-MBUS8-ETH"},             // 123
    {0x2140, 0x2002, "TULK-MBUS24-ETH"},            // 124
    {0x2140, 0x2003, "TULK-MBUS48-ETH"},            // 125
    {0x2140, 0x2004, "TULK-MBUS64-ETH"},            // 126
    {0x2150, 0x1000, "TULK-DALI-SIO"},              // 127
    {0x2150, 0x2000, "TULK-DALI-ETH"},              // 128
    {0x2090, 0x1000, "TULK-1S0-SIO"},               // 129
    {0x2090, 0x2000, "TULK-1S0-ETH"},               // 130
    {0x2091, 0x1000, "TULK-2S0-SIO"},               // 131
    {0x2091, 0x2000, "TULK-2S0-ETH"},               // 132
    {0x2006, 0x1000, "TULK-4DO-SIO"},               // 133
    {0x2006, 0x2000, "TULK-4DO-ETH"},               // 134
    {0x4000, 0x1, "TULK-14RI-ETH"},                 // 135
    {0x4000, 0x2, "TULK-48RI-ETH"},                 // 136
    {0x4000, 0x3, "TULK-16DI-ETH"},                 // 137
    {0x4000, 0x4, "TULK-32DI-ETH"},                 // 138
    {0x4000, 0x5, "TULK-64DI-ETH"},                 // 139
    {0x4000, 0x6, "TULK-128DI-ETH"},                // 140
    {0x4000, 0x7, "TULK-30DO-ETH"},                 // 141
    {0x4000, 0x8, "TULK-60DO-ETH"},                 // 142
    {0x4000, 0x9, "TULK-120DO-ETH"},                // 143
    {0x4000, 0xA, "TULK-12DOI-ETH"},                // 144
    {0x4000, 0xB, "TULK-8CO-ETH"},                  // 145
    {0x4000, 0xC, "TULK-8COBI-ETH"},                // 146
    {0x4000, 0xD, "TULK-8RO-ETH"},                  // 147
    {0x4000, 0xE, "TULK-12RO-ETH"},                 // 148
    {0x4000, 0xF, "TULK-16RO-ETH"},                 // 149
    {0x4000, 0x10, "TULK-24RO-ETH"},                // 150
    {0x4000, 0x11, "TULK-10SSR-1A-ETH"},            // 151
    {0x4000, 0x12, "TULK-10SSR-3A-ETH"},            // 152
    {0x4000, 0x13, "TULK-10SSR-6A-ETH"},            // 153
    {0x4000, 0x14, "TULK-20SSR-1A-ETH"},            // 154
    {0x4000, 0x15, "TULK-20SSR-3A-ETH"},            // 155
    {0x4000, 0x16, "TULK-20SSR-6A-ETH"},            // 156
    {0x4000, 0x17, "TULK-7RI5SSR-1A-ETH"},          // 157
    {0x4000, 0x18, "TULK-7RI5SSR-3A-ETH"},          // 158
    {0x4000, 0x19, "TULK-7RI5SSR-6A-ETH"},          // 159
    {0x4000, 0x1A, "TULK-14RI10SSR-1A-ETH"},        // 160
    {0x4000, 0x1B, "TULK-14RI10SSR-3A-ETH"},        // 161
    {0x4000, 0x1C, "TULK-14RI10SSR-6A-ETH"},        // 162
    {0x4000, 0x1D, "TULK-4SB-ETH"},                 // 163
    {0x4000, 0x1E, "TULK-8SB-ETH"},                 // 164
    {0x4000, 0x1F, "TULK-10RI4SB-ETH"},             // 165
    {0x4000, 0x20, "TULK-20RI8SB-ETH"},             // 166
    {0x4000, 0x21, "TULK-32DI12RO-ETH"},            // 167
    {0x4000, 0x22, "TULK-32DI24RO-ETH"},            // 168
    {0x4000, 0x23, "TULK-10RI8RO-ETH"},             // 169
    {0x4000, 0x24, "TULK-20RI16RO-ETH"},            // 170
    {0x4000, 0x25, "TULK-6DI6DO-ETH"},              // 171
    {0x4000, 0x26, "TULK-12DI12DO-ETH"},            // 172
    {0x4000, 0x27, "TULK-16DI15DO-ETH"},            // 173
    {0x4000, 0x28, "TULK-32DI30DO-ETH"},            // 174
    {0x4000, 0x29, "TULK-64DI60DO-ETH"},            // 175
    {0x4000, 0x2A, "TULK-12AIU-ETH"},               // 176
    {0x4000, 0x2B, "TULK-12AOU-ETH"},               // 177
    {0x4000, 0x2C, "TULK-4LED-ETH"},                // 178
    {0x4000, 0x2D, "TULK-xxWSLED-ETH"},             // 179
    {0x4000, 0x2E, "TULK-8RTD-ETH"},                // 180
    {0x4000, 0x2F, "TULK-8RTD2-ETH"},               // 181
    {0x4000, 0x30, "TULK-S8PO-ETH"},                // 182
    {0x4000, 0x31, "TULK-S16DI8PO-ETH"},            // 183
    {0x4000, 0x32, "TULK-S12PO-ETH"},               // 184
    {0x4000, 0x33, "TULK-S20RI12PO-ETH"},           // 185
    {0x4000, 0x34, "TULK-8PO-ETH"},                 // 186
    {0x4000, 0x35, "TULK-16RI8PO-ETH"},             // 187
    {0x4000, 0x36, "TULK-8AIOX-ETH"},               // 188
    {0x4000, 0x37, "TULK-16AIOX-ETH"},              // 189
    {0x4000, 0x38, "TULK-6DI6DO4AIOX-ETH"},         // 190
    {0x4000, 0x39, "TULK-6DI6DO8AIOX-ETH"},         // 191
    {0x4000, 0x3A, "TULK-16DI15DO8AIOX-ETH"},       // 192
    {0x4000, 0x3B, "TULK-16DI15DO16AIOX-ETH"},      // 193
    {0x4000, 0x3C, "TULK-32DI30DO8AIOX-ETH"},       // 194
    {0x4000, 0x3D, "TULK-32DI30DO16AIOX-ETH"},      // 195
    {0x4000, 0x3E, "TULK-64DI60DO8AIOX-ETH"},       // 196
    {0x4000, 0x3F, "TULK-64DI60DO16AIOX-ETH"},      // 197
    {0x4000, 0x40, "TULK-64DI30DO12RO16AIOX-ETH"},  // 198
    {0x4000, 0x41, "TULK-16RI8PO16AIOX-ETH"},       // 199
    {0x4000, 0x42, "TULK-32DI12RO8AIOX-ETH"},       // 200
    {0x4000, 0x43, "TULK-32DI12RO16AIOX-ETH"},      // 201
    {0x4000, 0x44, "TULK-32DI24RO8AIOX-ETH"},       // 202
    {0x4000, 0x45, "TULK-32DI24RO16AIOX-ETH"},      // 203
    {0x4000, 0x46, "TULK-6DI6DO16RI8PO8AIOX-ETH"},  // 204
    {0x4000, 0x47, "TULK-64DI30DO12RO8AIOX-ETH"},   // 205
    {0x4000, 0x8001, "TULK-14RI-SIO"},              // 206
    {0x4000, 0x8002, "TULK-48RI-SIO"},              // 207
    {0x4000, 0x8003, "TULK-16DI-SIO"},              // 208
    {0x4000, 0x8004, "TULK-32DI-SIO"},              // 209
    {0x4000, 0x8005, "TULK-64DI-SIO"},              // 210
    {0x4000, 0x8006, "TULK-128DI-SIO"},             // 211
    {0x4000, 0x8007, "TULK-30DO-SIO"},              // 212
    {0x4000, 0x8008, "TULK-60DO-SIO"},              // 213
    {0x4000, 0x8009, "TULK-120DO-SIO"},             // 214
    {0x4000, 0x800A, "TULK-12DOI-SIO"},             // 215
    {0x4000, 0x800B, "TULK-8CO-SIO"},               // 216
    {0x4000, 0x800C, "TULK-8COBI-SIO"},             // 217
    {0x4000, 0x800D, "TULK-8RO-SIO"},               // 218
    {0x4000, 0x800E, "TULK-12RO-SIO"},              // 219
    {0x4000, 0x800F, "TULK-16RO-SIO"},              // 220
    {0x4000, 0x8010, "TULK-24RO-SIO"},              // 221
    {0x4000, 0x8011, "TULK-10SSR-1A-SIO"},          // 222
    {0x4000, 0x8012, "TULK-10SSR-3A-SIO"},          // 223
    {0x4000, 0x8013, "TULK-10SSR-6A-SIO"},          // 224
    {0x4000, 0x8014, "TULK-20SSR-1A-SIO"},          // 225
    {0x4000, 0x8015, "TULK-20SSR-3A-SIO"},          // 226
    {0x4000, 0x8016, "TULK-20SSR-6A-SIO"},          // 227
    {0x4000, 0x8017, "TULK-7RI5SSR-1A-SIO"},        // 228
    {0x4000, 0x8018, "TULK-7RI5SSR-3A-SIO"},        // 229
    {0x4000, 0x8019, "TULK-7RI5SSR-6A-SIO"},        // 230
    {0x4000, 0x801A, "TULK-14RI10SSR-1A-SIO"},      // 231
    {0x4000, 0x801B, "TULK-14RI10SSR-3A-SIO"},      // 232
    {0x4000, 0x801C, "TULK-14RI10SSR-6A-SIO"},      // 233
    {0x4000, 0x801D, "TULK-4SB-SIO"},               // 234
    {0x4000, 0x801E, "TULK-8SB-SIO"},               // 235
    {0x4000, 0x801F, "TULK-10RI4SB-SIO"},           // 236
    {0x4000, 0x8020, "TULK-20RI8SB-SIO"},           // 237
    {0x4000, 0x8021, "TULK-32DI12RO-SIO"},          // 238
    {0x4000, 0x8022, "TULK-32DI24RO-SIO"},          // 239
    {0x4000, 0x8023, "TULK-10RI8RO-SIO"},           // 240
    {0x4000, 0x8024, "TULK-20RI16RO-SIO"},          // 241
    {0x4000, 0x8025, "TULK-6DI6DO-SIO"},            // 242
    {0x4000, 0x8026, "TULK-12DI12DO-SIO"},          // 243
    {0x4000, 0x8027, "TULK-16DI15DO-SIO"},          // 244
    {0x4000, 0x8028, "TULK-32DI30DO-SIO"},          // 245
    {0x4000, 0x8029, "TULK-64DI60DO-SIO"},          // 246
    {0x4000, 0x802A, "TULK-12AIU-SIO"},             // 247
    {0x4000, 0x802B, "TULK-12AOU-SIO"},             // 248
    {0x4000, 0x802C, "TULK-4LED-SIO"},              // 249
    {0x4000, 0x802D, "TULK-xxWSLED-SIO"},           // 250
    {0x4000, 0x802E, "TULK-8RTD-SIO"},              // 251
    {0x4000, 0x802F, "TULK-8RTD2-SIO"},             // 252
    {0x4000, 0x8030, "TULK-S8PO-SIO"},              // 253
    {0x4000, 0x8031, "TULK-S16DI8PO-SIO"},          // 254
    {0x4000, 0x8032, "TULK-S12PO-SIO"},             // 255
    {0x4000, 0x8033, "TULK-S20RI12PO-SIO"},         // 256
    {0x4000, 0x8034, "TULK-8PO-SIO"},               // 257
    {0x4000, 0x8035, "TULK-16RI8PO-SIO"},           // 258
    {0x4000, 0x8036, "TULK-8AIOX-SIO"},             // 259
    {0x4000, 0x8037, "TULK-16AIOX-SIO"},            // 260
    {0x4000, 0x8038, "TULK-6DI6DO4AIOX-SIO"},       // 261
    {0x4000, 0x8039, "TULK-6DI6DO8AIOX-SIO"},       // 262
    {0x4000, 0x803A, "TULK-16DI15DO8AIOX-SIO"},     // 263
    {0x4000, 0x803B, "TULK-16DI15DO16AIOX-SIO"},    // 264
    {0x4000, 0x803C, "TULK-32DI30DO8AIOX-SIO"},     // 265
    {0x4000, 0x803D, "TULK-32DI30DO16AIOX-SIO"},    // 266
    {0x4000, 0x803E, "TULK-64DI60DO8AIOX-SIO"},     // 267
    {0x4000, 0x803F, "TULK-64DI60DO16AIOX-SIO"},    // 268
    {0x4000, 0x8040, "TULK-64DI30DO12RO16AIOX-SIO"},// 269
    {0x4000, 0x8041, "TULK-16RI8PO16AIOX-SIO"},     // 270
    {0x4000, 0x8042, "TULK-32DI12RO8AIOX-SIO"},     // 271
    {0x4000, 0x8043, "TULK-32DI12RO16AIOX-SIO"},    // 272
    {0x4000, 0x8044, "TULK-32DI24RO8AIOX-SIO"},     // 273
    {0x4000, 0x8045, "TULK-32DI24RO16AIOX-SIO"},    // 274
    {0x4000, 0x8046, "TULK-6DI6DO16RI8PO8AIOX-SIO"},// 275
    {0x4000, 0x8047, "TULK-64DI30DO12RO8AIOX-SIO"}, // 276
    {0x2160, 0x1000, "TULK-SMI8-SIO"},              // 277
    {0x2160, 0x2000, "TULK-SMI8-ETH"},              // 278
    {0x2161, 0x1000, "TULK-SMI16-SIO"},             // 279
    {0x2161, 0x2000, "TULK-SMI16-ETH"},             // 280
    // 281: end of the current list; also the type code of an unidentified device
    {0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},       // 281
    // 282 + n: old type code n, for very old project files only
    {0x0, 0x2, "TULK-MBUS-MODBUS"},                 // 282 (old 0)
    {0x0, 0x1, "TULK-MBUS2-MODBUS"},                // 283 (old 1)
    {0x1, 0x1, "TULK-DALI-MODBUS"},                 // 284 (old 2)
    {0x1, 0x2, "TULK-DALI-ASCII"},                  // 285 (old 3)
    {0x4, 0x0, "TULK-ZORVA-12DI8RO-40A"},           // 286 (old 4)
    {0x5, 0x0, "xTULK-KNX-MODBUS"},                 // 287 (old 5)
    {0x2, 0x1, "TULK-DMX-MODBUS"},                  // 288 (old 6)
    {0x2, 0x2, "TULK-DMX-ASCII"},                   // 289 (old 7)
    {0x0, 0x4, "TULK-MBUST-MODBUS"},                // 290 (old 8)
    {0x0, 0x3, "TULK-MBUS3-MODBUS"},                // 291 (old 9)
    {0x5, 0x1, "xTULK-KNX-ASCII"},                  // 292 (old 10)
    {0x6, 0x1, "TULK-2RI-MODBUS"},                  // 293 (old 11)
    {0x6, 0x2, "TULK-2RI-ASCII"},                   // 294 (old 12)
    {0x7, 0x1, "TULK-ENOCEAN-MODBUS"},              // 295 (old 13)
    {0x7, 0x2, "TULK-ENOCEAN-ASCII"},               // 296 (old 14)
    {0x8, 0x1, "TULK-KNX-MODBUS"},                  // 297 (old 15)
    {0x8, 0x2, "TULK-KNX-ASCII"},                   // 298 (old 16)
    {0x9, 0x1, "TULK-RS232-MODBUS"},                // 299 (old 17)
    {0x9, 0x2, "TULK-RS232-ASCII"},                 // 300 (old 18)
    {0xA, 0x1, "TULK-1RO-MODBUS"},                  // 301 (old 19)
    {0xA, 0x2, "TULK-1RO-ASCII"},                   // 302 (old 20)
    {0xB, 0x1, "TULK-4AI-MODBUS"},                  // 303 (old 21)
    {0xB, 0x2, "TULK-4AI-ASCII"},                   // 304 (old 22)
    {0xC, 0x1, "TULK-4AO-MODBUS"},                  // 305 (old 23)
    {0xC, 0x2, "TULK-4AO-ASCII"},                   // 306 (old 24)
    {0xD, 0x1, "TULK-2AI2AO-MODBUS"},               // 307 (old 25)
    {0xD, 0x2, "TULK-2AI2AO-ASCII"},                // 308 (old 26)
    {0xE, 0x1, "TULK-2RTD-MODBUS"},                 // 309 (old 27)
    {0xE, 0x2, "TULK-2RTD-ASCII"},                  // 310 (old 28)
    {0xF, 0x1, "TULK-1LED-MODBUS"},                 // 311 (old 29)
    {0xF, 0x2, "TULK-1LED-ASCII"},                  // 312 (old 30)
    {0x10, 0x1, "TULK-1EGY-MODBUS"},                // 313 (old 31)
    {0x10, 0x2, "TULK-1EGY-ASCII"},                 // 314 (old 32)
    {0x1000, 0x1, "TULK-16DI8RO-MODBUS"},           // 315 (old 33)
    {0x1000, 0x2, "TULK-16DI8RO-ASCII"},            // 316 (old 34)
    {0x1000, 0x3, "TULK-4LED-MODBUS"},              // 317 (old 35)
    {0x1000, 0x4, "TULK-4LED-ASCII"},               // 318 (old 36)
    {0x1000, 0x5, "TULK-8RTD-MODBUS"},              // 319 (old 37)
    {0x1000, 0x6, "TULK-8RTD-ASCII"},               // 320 (old 38)
    {0x1000, 0x7, "TULK-32DI-MODBUS"},              // 321 (old 39)
    {0x1000, 0x8, "TULK-32DI-ASCII"},               // 322 (old 40)
    {0x1000, 0x9, "TULK-12AIU-MODBUS"},             // 323 (old 41)
    {0x1000, 0xA, "TULK-12AIU-ASCII"},              // 324 (old 42)
    {0x1000, 0xB, "TULK-12AII-MODBUS"},             // 325 (old 43)
    {0x1000, 0xC, "TULK-12AII-ASCII"},              // 326 (old 44)
    {0x1000, 0xD, "TULK-12AOU-MODBUS"},             // 327 (old 45)
    {0x1000, 0xE, "TULK-12AOU-ASCII"},              // 328 (old 46)
    {0x1000, 0xF, "TULK-12AOI-MODBUS"},             // 329 (old 47)
    {0x1000, 0x10, "TULK-12AOI-ASCII"},             // 330 (old 48)
    {0x1000, 0x11, "TULK-14RI-MODBUS"},             // 331 (old 49)
    {0x1000, 0x12, "TULK-14RI-ASCII"},              // 332 (old 50)
    {0x1000, 0x13, "TULK-30DO-MODBUS"},             // 333 (old 51)
    {0x1000, 0x14, "TULK-30DO-ASCII"},              // 334 (old 52)
    {0x1000, 0x15, "TULK-8CO-MODBUS"},              // 335 (old 53)
    {0x1000, 0x16, "TULK-8CO-ASCII"},               // 336 (old 54)
    {0x1000, 0x17, "TULK-8COBI-MODBUS"},            // 337 (old 55)
    {0x1000, 0x18, "TULK-8COBI-ASCII"},             // 338 (old 56)
    // 339: end of the old list
    {0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},       // 339
}};

constexpr bool IsEndRow(const ModelCatalogueEntry& e)
{
    return e.FamilyId == ModelCatalogue::EndMark && e.VariantId == ModelCatalogue::EndMark;
}

constexpr bool SameName(const char* a, const char* b)
{
    return std::string_view(a) == std::string_view(b);
}

static_assert(IsEndRow(kRows[ModelCatalogue::CurrentEndRow]));
static_assert(IsEndRow(kRows[ModelCatalogue::OldEndRow]));
static_assert(SameName(kRows[ModelCatalogue::CurrentEndRow].Name, "TULK-GENERIC"));
static_assert(SameName(kRows[280].Name, "TULK-SMI16-ETH"));
static_assert(SameName(kRows[ModelCatalogue::OldListFirstRow].Name, "TULK-MBUS-MODBUS"));
static_assert(SameName(kRows[ModelCatalogue::OldEndRow - 1].Name, "TULK-8COBI-ASCII"));

int OccurrencesInView(QLatin1String name, int last)
{
    int count = 0;
    for (int row = 0; row <= last; ++row)
        count += name == QLatin1String(kRows[row].Name) ? 1 : 0;
    return count;
}

} // namespace

std::span<const ModelCatalogueEntry> ModelCatalogue::Rows() { return kRows; }

int ModelCatalogue::LastTypeCode()
{
    const int last = Edition().LastTypeCode;
    return last >= 0 && last < CurrentEndRow ? last : CurrentEndRow - 1;
}

int ModelCatalogue::GenericTypeCode() { return LastTypeCode() + 1; }

bool ModelCatalogue::IsModelTypeCode(int typeCode)
{
    return typeCode >= 0 && typeCode <= LastTypeCode();
}

const ModelCatalogueEntry& ModelCatalogue::Entry(int typeCode)
{
    return IsModelTypeCode(typeCode) ? kRows[typeCode] : kRows[CurrentEndRow];
}

QString ModelCatalogue::ModelName(int row)
{
    if (IsModelTypeCode(row))
        return QString::fromLatin1(kRows[row].Name);
    if (row == GenericTypeCode())
        return QString::fromLatin1(kRows[CurrentEndRow].Name);
    if (row >= CurrentEndRow && row <= OldEndRow)
        return QString::fromLatin1(kRows[row].Name);
    return QString();
}

QString ModelCatalogue::OldModelName(int oldTypeCode)
{
    if (oldTypeCode < 0 || oldTypeCode >= OldListCount)
        return QString();
    return QString::fromLatin1(kRows[OldListFirstRow + oldTypeCode].Name);
}

int ModelCatalogue::FindByIdentification(quint32 familyId, quint32 variantId)
{
    const int last = LastTypeCode();
    for (int row = 0; row <= last; ++row) {
        if (kRows[row].FamilyId == familyId && kRows[row].VariantId == variantId)
            return row;
    }
    return GenericTypeCode();
}

int ModelCatalogue::FindByTypeName(const QString& name, std::optional<int> expectedTypeCode)
{
    // Names are 8-bit; a wanted name outside Latin-1 cannot be in the table.
    for (QChar c : name) {
        if (c.unicode() > 0xFF)
            return -1;
    }
    const QByteArray latin1 = name.toLatin1();
    const QLatin1String wanted(latin1.constData(), latin1.size());
    const int last = LastTypeCode();
    for (int row = 0; row <= last && !IsEndRow(kRows[row]); ++row) {
        if (wanted != QLatin1String(kRows[row].Name))
            continue;
        // A name that two rows share is told apart by the type code the file stored with it.
        if (!expectedTypeCode || OccurrencesInView(wanted, last) < 2 || row == *expectedTypeCode)
            return row;
    }
    return -1;
}
