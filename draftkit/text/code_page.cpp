/*
 * Converts text between UTF-8 and the legacy encodings a drawing can declare, and resolves
 * code-page names and DWG code-page numbers to those encodings. A LegacyEncoding holds a
 * StandardEncoding, a DOS code page or Johab. Standard encodings go through per-thread ICU
 * converters. DOS pages use the 128-entry tables below, and Johab is computed from its jamo bit
 * fields, with the EUC-KR converter used for its symbol and Hanja area. Bad input does not stop a
 * conversion: undecodable bytes become U+FFFD, unencodable characters become '?', and the
 * had_errors flag is set. The \U+ and \M+ escape helpers at the end build on these conversions.
 */
#include "draftkit/text/code_page.h"

#include "draftkit/types/ascii_case.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

namespace draftkit::dxf {
namespace {

// ---- DOS code pages ---------------------------------------------------------------------------
// The IBM mappings of bytes 0x80-0xFF as published in the Unicode consortium's tables; U+FFFD
// marks the bytes those tables leave undefined.

// clang-format off
// Code page 437, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos437 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 850, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos850 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 852, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos852 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
}};

// Code page 855, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos855 = {{
    0x0452, 0x0402, 0x0453, 0x0403, 0x0451, 0x0401, 0x0454, 0x0404,
    0x0455, 0x0405, 0x0456, 0x0406, 0x0457, 0x0407, 0x0458, 0x0408,
    0x0459, 0x0409, 0x045A, 0x040A, 0x045B, 0x040B, 0x045C, 0x040C,
    0x045E, 0x040E, 0x045F, 0x040F, 0x044E, 0x042E, 0x044A, 0x042A,
    0x0430, 0x0410, 0x0431, 0x0411, 0x0446, 0x0426, 0x0434, 0x0414,
    0x0435, 0x0415, 0x0444, 0x0424, 0x0433, 0x0413, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x0445, 0x0425, 0x0438,
    0x0418, 0x2563, 0x2551, 0x2557, 0x255D, 0x0439, 0x0419, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x043A, 0x041A,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x043B, 0x041B, 0x043C, 0x041C, 0x043D, 0x041D, 0x043E, 0x041E,
    0x043F, 0x2518, 0x250C, 0x2588, 0x2584, 0x041F, 0x044F, 0x2580,
    0x042F, 0x0440, 0x0420, 0x0441, 0x0421, 0x0442, 0x0422, 0x0443,
    0x0423, 0x0436, 0x0416, 0x0432, 0x0412, 0x044C, 0x042C, 0x2116,
    0x00AD, 0x044B, 0x042B, 0x0437, 0x0417, 0x0448, 0x0428, 0x044D,
    0x042D, 0x0449, 0x0429, 0x0447, 0x0427, 0x00A7, 0x25A0, 0x00A0,
}};

// Code page 857, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos857 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x0131, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x0130, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x015E, 0x015F,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x011E, 0x011F,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00BA, 0x00AA, 0x00CA, 0x00CB, 0x00C8, 0xFFFD, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0xFFFD,
    0x00D7, 0x00DA, 0x00DB, 0x00D9, 0x00EC, 0x00FF, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0xFFFD, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 860, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos860 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7,
    0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4, 0x00EC, 0x00C3, 0x00C2,
    0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9,
    0x00CC, 0x00D5, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 861, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos861 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00D0, 0x00F0, 0x00DE, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00FE, 0x00FB, 0x00DD,
    0x00FD, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00C1, 0x00CD, 0x00D3, 0x00DA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 863, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos863 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00C2, 0x00E0, 0x00B6, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x2017, 0x00C0, 0x00A7,
    0x00C9, 0x00C8, 0x00CA, 0x00F4, 0x00CB, 0x00CF, 0x00FB, 0x00F9,
    0x00A4, 0x00D4, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x00DB, 0x0192,
    0x00A6, 0x00B4, 0x00F3, 0x00FA, 0x00A8, 0x00B8, 0x00B3, 0x00AF,
    0x00CE, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00BE, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 864, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos864 = {{
    0x00B0, 0x00B7, 0x2219, 0x221A, 0x2592, 0x2500, 0x2502, 0x253C,
    0x2524, 0x252C, 0x251C, 0x2534, 0x2510, 0x250C, 0x2514, 0x2518,
    0x03B2, 0x221E, 0x03C6, 0x00B1, 0x00BD, 0x00BC, 0x2248, 0x00AB,
    0x00BB, 0xFEF7, 0xFEF8, 0xFFFD, 0xFFFD, 0xFEFB, 0xFEFC, 0xFFFD,
    0x00A0, 0x00AD, 0xFE82, 0x00A3, 0x00A4, 0xFE84, 0xFFFD, 0xFFFD,
    0xFE8E, 0xFE8F, 0xFE95, 0xFE99, 0x060C, 0xFE9D, 0xFEA1, 0xFEA5,
    0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667,
    0x0668, 0x0669, 0xFED1, 0x061B, 0xFEB1, 0xFEB5, 0xFEB9, 0x061F,
    0x00A2, 0xFE80, 0xFE81, 0xFE83, 0xFE85, 0xFECA, 0xFE8B, 0xFE8D,
    0xFE91, 0xFE93, 0xFE97, 0xFE9B, 0xFE9F, 0xFEA3, 0xFEA7, 0xFEA9,
    0xFEAB, 0xFEAD, 0xFEAF, 0xFEB3, 0xFEB7, 0xFEBB, 0xFEBF, 0xFEC1,
    0xFEC5, 0xFECB, 0xFECF, 0x00A6, 0x00AC, 0x00F7, 0x00D7, 0xFEC9,
    0x0640, 0xFED3, 0xFED7, 0xFEDB, 0xFEDF, 0xFEE3, 0xFEE7, 0xFEEB,
    0xFEED, 0xFEEF, 0xFEF3, 0xFEBD, 0xFECC, 0xFECE, 0xFECD, 0xFEE1,
    0xFE7D, 0x0651, 0xFEE5, 0xFEE9, 0xFEEC, 0xFEF0, 0xFEF2, 0xFED0,
    0xFED5, 0xFEF5, 0xFEF6, 0xFEDD, 0xFED9, 0xFEF1, 0x25A0, 0xFFFD,
}};

// Code page 865, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos865 = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00A4,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

// Code page 869, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kDos869 = {{
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x0386, 0xFFFD,
    0x00B7, 0x00AC, 0x00A6, 0x2018, 0x2019, 0x0388, 0x2015, 0x0389,
    0x038A, 0x03AA, 0x038C, 0xFFFD, 0xFFFD, 0x038E, 0x03AB, 0x00A9,
    0x038F, 0x00B2, 0x00B3, 0x03AC, 0x00A3, 0x03AD, 0x03AE, 0x03AF,
    0x03CA, 0x0390, 0x03CC, 0x03CD, 0x0391, 0x0392, 0x0393, 0x0394,
    0x0395, 0x0396, 0x0397, 0x00BD, 0x0398, 0x0399, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x039A, 0x039B, 0x039C,
    0x039D, 0x2563, 0x2551, 0x2557, 0x255D, 0x039E, 0x039F, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x03A0, 0x03A1,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x03A3,
    0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03B1, 0x03B2,
    0x03B3, 0x2518, 0x250C, 0x2588, 0x2584, 0x03B4, 0x03B5, 0x2580,
    0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
    0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C2, 0x03C4, 0x0384,
    0x00AD, 0x00B1, 0x03C5, 0x03C6, 0x03C7, 0x00A7, 0x03C8, 0x0385,
    0x00B0, 0x00A8, 0x03C9, 0x03CB, 0x03B0, 0x03CE, 0x25A0, 0x00A0,
}};
// clang-format on

struct DosTable {
  // Code page number that dos_table matches; the entry's table gives the characters of bytes
  // 0x80-0xFF.
  std::uint16_t number;
  const std::array<char16_t, 128>* table;
};

// The order here must stay in step with kNames in named_encodings, which picks each name by an
// entry's position in this array.
constexpr std::array<DosTable, 11> kDosTables = {{
    {437, &kDos437},
    {850, &kDos850},
    {852, &kDos852},
    {855, &kDos855},
    {857, &kDos857},
    {860, &kDos860},
    {861, &kDos861},
    {863, &kDos863},
    {864, &kDos864},
    {865, &kDos865},
    {869, &kDos869},
}};

// Linear search over the eleven entries; nullptr for any number without a table, which
// LegacyEncoding::dos uses to refuse the page.
const std::array<char16_t, 128>* dos_table(std::uint16_t number) noexcept {
  for (const auto& t : kDosTables) {
    if (t.number == number) return t.table;
  }
  return nullptr;
}

// Serves both as the output for undecodable input and as the "undefined" marker inside the DOS
// tables, so decode_dos flags a table hit on it as an error and encode_dos_char refuses to encode
// it.
constexpr char16_t kReplacement = 0xFFFD;

// ---- UTF-8 / UTF-16 helpers
// ----------------------------------------------------------------------

// Decodes one code point at `i` (advancing it); malformed sequences give U+FFFD for one byte.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept {
  // Precondition: i < s.size(). ASCII bytes take one step; otherwise the lead byte's high bits
  // give the sequence length.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // min is the smallest code point that needs this length, so overlong forms are rejected: C0 80
  // builds cp 0, which is below 0x80 and gives U+FFFD.
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A truncated sequence consumes only its lead byte, so the bytes after it are examined again as
  // fresh input.
  if (s.size() - i < len) {
    ++i;
    return kReplacement;
  }
  // Every byte after the lead must be 10xxxxxx; each one adds six bits to cp.
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Values above U+10FFFF and UTF-16 surrogates are not characters; ED A0 80 builds 0xD800 and is
  // rejected here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

// Reserving s.size() is enough because every UTF-8 sequence is at least as many bytes as the
// UTF-16 units it yields (four bytes give two units). Malformed input comes through
// next_code_point as U+FFFD.
std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t cp = next_code_point(s, i);
    if (cp >= 0x10000) {
      // Supplementary code points are split into a surrogate pair: U+1F600 minus 0x10000 is
      // 0xF600, which gives D800+0x3D = D83D and DC00+0x200 = DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Joins UTF-16 units fed in pieces into UTF-8; unpaired surrogates become U+FFFD.
class Utf16Sink {
 public:
  // out_ is a reference: the sink appends to the caller's string and must not outlive it. drop_nul
  // makes U+0000 units vanish.
  Utf16Sink(std::string& out, bool drop_nul) : out_(out), drop_nul_(drop_nul) {}

  // A high surrogate is held in pending_ until the next unit arrives. If that unit is a low
  // surrogate, the pair becomes one code point. Otherwise U+FFFD is written for the lone high
  // surrogate and the unit is then handled as if nothing were pending.
  void put(char16_t u) {
    if (pending_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        append_utf8(out_, 0x10000 + ((char32_t{pending_} - 0xD800) << 10) + (u - 0xDC00u));
        pending_ = 0;
        return;
      }
      append_utf8(out_, kReplacement);
      pending_ = 0;
    }
    // A new high surrogate is only stored here; nothing is written until the next put or finish.
    if (u >= 0xD800 && u <= 0xDBFF) {
      pending_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate with no high surrogate before it is unpaired.
      append_utf8(out_, kReplacement);
    } else if (u != 0 || !drop_nul_) {
      append_utf8(out_, u);
    }
  }
  // Must be called after the last put; otherwise a trailing high surrogate would be lost rather
  // than turned into U+FFFD.
  void finish() {
    if (pending_ != 0) append_utf8(out_, kReplacement);
    pending_ = 0;
  }

 private:
  std::string& out_;
  bool drop_nul_;
  // 0 means nothing pending; 0 can never be a high surrogate, so it cannot clash with a real
  // value.
  char16_t pending_ = 0;
};

// ---- ICU converters
// -------------------------------------------------------------------------------

constexpr std::size_t kStandardCount = static_cast<std::size_t>(StandardEncoding::Utf16Be) + 1;

// Pairs the name shown to users with the ICU converter name actually opened; the two differ for
// Shift_JIS, GBK, Big5, EUC-KR and IBM866.
struct EncodingNames {
  std::string_view canonical;  // the name the rest of the library shows
  const char* icu;             // the converter that behaves as the canonical encoding does
};

// Indexed by the StandardEncoding value, so the rows must follow the enum's declaration order, and
// kStandardCount assumes Utf16Be is the last enumerator.
constexpr std::array<EncodingNames, kStandardCount> kEncodingNames = {{
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"IBM866", "ibm-866"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"Shift_JIS", "windows-31j"},
    {"GBK", "windows-936"},
    {"Big5", "windows-950"},
    // Web browsers' EUC-KR is the Windows superset (code page 949).
    {"EUC-KR", "windows-949-2000"},
    {"UTF-8", "UTF-8"},
    {"UTF-16LE", "UTF-16LE"},
    {"UTF-16BE", "UTF-16BE"},
}};

// Per-call context handed to the ICU callbacks; it records whether any substitution happened so
// the caller can set had_errors.
struct CallbackState {
  bool failed = false;
};

// Runs for unassigned, illegal and irregular input, the ICU reasons ordered up to UCNV_IRREGULAR.
// It writes one U+FFFD and clears the error so ICU continues with the rest of the input instead of
// stopping.
void to_unicode_callback(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                         UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to substitute
  static_cast<CallbackState*>(const_cast<void*>(context))->failed = true;
  static constexpr UChar kSub = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kSub, 1, 0, err);
}

// Same as the decoding callback, but substitutes the byte '?' for each character the target
// encoding cannot hold.
void from_unicode_callback(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                           int32_t, UChar32, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static_cast<CallbackState*>(const_cast<void*>(context))->failed = true;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

// Every converter of one thread; opened on first use, closed when the thread ends. Converters
// keep state between calls and must not be shared between threads.
class ConverterCache {
 public:
  // Starts with every slot null and no failures recorded; copying is disabled because the
  // destructor closes the converters.
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  // Closes only the converters that were actually opened.
  ~ConverterCache() {
    for (UConverter* c : converters_) {
      if (c != nullptr) ucnv_close(c);
    }
  }

  // Opens the converter for e on first request and caches it. If ucnv_open fails, the failure is
  // remembered so later calls return nullptr at once instead of retrying; callers must handle that
  // nullptr.
  UConverter* get(StandardEncoding e) {
    const auto index = static_cast<std::size_t>(e);
    UConverter*& slot = converters_[index];
    if (slot == nullptr && !failed_[index]) {
      UErrorCode status = U_ZERO_ERROR;
      slot = ucnv_open(kEncodingNames[index].icu, &status);
      if (U_FAILURE(status)) {
        slot = nullptr;
        failed_[index] = true;
      }
    }
    return slot;
  }

 private:
  // One slot per StandardEncoding, indexed like kEncodingNames.
  std::array<UConverter*, kStandardCount> converters_{};
  // True for encodings whose converter could not be opened.
  std::array<bool, kStandardCount> failed_{};
};

// thread_local gives each thread its own cache, which the class comment requires; the converters
// are closed when the thread exits.
ConverterCache& converters() {
  thread_local ConverterCache cache;
  return cache;
}

// Decodes bytes into UTF-8 text. Output goes through a Utf16Sink because a surrogate pair can be
// split across two 512-unit chunks; the sink keeps the high half pending between chunks.
DecodedText icu_decode(StandardEncoding encoding, std::span<const std::uint8_t> bytes) {
  DecodedText result;
  UConverter* cnv = converters().get(encoding);
  if (cnv == nullptr) {
    // The ICU data lacks the table: keep ASCII, flag everything else.
    for (const std::uint8_t b : bytes) {
      if (b < 0x80) {
        result.text.push_back(static_cast<char>(b));
      } else {
        append_utf8(result.text, kReplacement);
        result.had_errors = true;
      }
    }
    return result;
  }
  CallbackState state;
  UErrorCode status = U_ZERO_ERROR;
  // The converter is reused by later calls on this thread, so any state left by an earlier
  // conversion is cleared first.
  ucnv_reset(cnv);
  // The callback is installed on every call because its context points at this call's local state.
  ucnv_setToUCallBack(cnv, to_unicode_callback, &state, nullptr, nullptr, &status);
  result.text.reserve(bytes.size());
  Utf16Sink sink(result.text, false);
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const char* const source_end = source + bytes.size();
  std::array<UChar, 512> buffer;
  for (;;) {
    UChar* target = buffer.data();
    status = U_ZERO_ERROR;
    // flush is true because the whole input is passed at once. On U_BUFFER_OVERFLOW_ERROR, ICU has
    // already advanced source and target, so the loop drains the buffer and resumes.
    ucnv_toUnicode(cnv, &target, buffer.data() + buffer.size(), &source, source_end, nullptr, true,
                   &status);
    for (const UChar* p = buffer.data(); p != target; ++p) sink.put(*p);
    // Any status other than buffer overflow ends the loop, whether success or a real error.
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
  }
  sink.finish();
  // Covers errors ICU reports without calling the callback; the callback's own substitutions are
  // merged on the next line.
  if (U_FAILURE(status)) result.had_errors = true;
  result.had_errors = result.had_errors || state.failed;
  return result;
}

// Mirror of icu_decode for the other direction. units may hold surrogate pairs, which ICU combines
// itself. Without a converter, non-ASCII units become '?'.
EncodedText icu_encode(StandardEncoding encoding, std::u16string_view units) {
  EncodedText result;
  UConverter* cnv = converters().get(encoding);
  if (cnv == nullptr) {
    for (const char16_t u : units) {
      const bool ascii = u < 0x80;
      result.bytes.push_back(ascii ? static_cast<std::uint8_t>(u) : std::uint8_t{'?'});
      result.had_errors = result.had_errors || !ascii;
    }
    return result;
  }
  CallbackState state;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(cnv);
  ucnv_setFromUCallBack(cnv, from_unicode_callback, &state, nullptr, nullptr, &status);
  result.bytes.reserve(units.size());
  // char16_t and ICU's UChar are both 16-bit code units, so the view is passed to ICU without
  // copying.
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  const UChar* const source_end = source + units.size();
  std::array<char, 1024> buffer;
  for (;;) {
    char* target = buffer.data();
    status = U_ZERO_ERROR;
    // The output buffer is 1024 bytes; overflow is handled as in icu_decode, appending each filled
    // chunk before continuing.
    ucnv_fromUnicode(cnv, &target, buffer.data() + buffer.size(), &source, source_end, nullptr,
                     true, &status);
    result.bytes.insert(result.bytes.end(), reinterpret_cast<const std::uint8_t*>(buffer.data()),
                        reinterpret_cast<const std::uint8_t*>(target));
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
  }
  if (U_FAILURE(status)) result.had_errors = true;
  result.had_errors = result.had_errors || state.failed;
  return result;
}

DecodedText decode_standard(StandardEncoding encoding, std::span<const std::uint8_t> bytes) {
  // A byte-order mark overrides the requested encoding and is stripped. FF FE 41 00 requested as
  // windows-1252 decodes as UTF-16LE to "A".
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return icu_decode(StandardEncoding::Utf8, bytes.subspan(3));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return icu_decode(StandardEncoding::Utf16Le, bytes.subspan(2));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return icu_decode(StandardEncoding::Utf16Be, bytes.subspan(2));
  }
  return icu_decode(encoding, bytes);
}

// ---- DOS decoding
// --------------------------------------------------------------------------------

DecodedText decode_dos(std::uint16_t number, std::span<const std::uint8_t> bytes) {
  // Decodes a DOS code page without ICU. Each byte of 0x80 or above is looked up in the page's
  // table.
  DecodedText result;
  // For an unknown number the table is null, so every byte of 0x80 or above becomes U+FFFD and is
  // flagged.
  const auto* table = dos_table(number);
  // Reserved at 1.5 times the input size, because non-ASCII characters take two or three UTF-8
  // bytes.
  result.text.reserve(bytes.size() + bytes.size() / 2);
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      // DOS 864 maps its 0x25 to U+066A rather than '%', so it is the only page here that alters
      // an ASCII byte.
      if (number == 864 && b == 0x25) {
        append_utf8(result.text, 0x066A);
      } else {
        result.text.push_back(static_cast<char>(b));
      }
      continue;
    }
    // A table entry of U+FFFD marks a byte the page leaves undefined; it is written out and
    // counted as an error.
    const char16_t c = table != nullptr ? (*table)[b - 0x80] : kReplacement;
    if (c == kReplacement) result.had_errors = true;
    append_utf8(result.text, c);
  }
  return result;
}

// The byte of `cp` in a DOS code page, or none.
std::optional<std::uint8_t> encode_dos_char(std::uint16_t number, char32_t cp) {
  // Byte 0x25 of DOS 864 decodes to U+066A, so only U+066A encodes to it; '%' has no byte in this
  // page, which keeps encode and decode inverse.
  if (number == 864) {
    if (cp == 0x066A) return std::uint8_t{0x25};
    if (cp == 0x25) return std::nullopt;
  }
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  // U+FFFD is refused because the tables use it for undefined bytes; a reverse search would
  // otherwise return one of those bytes.
  if (cp == kReplacement) return std::nullopt;
  if (const auto* table = dos_table(number)) {
    // Reverse lookup by linear search; the first matching byte wins.
    for (std::size_t i = 0; i < table->size(); ++i) {
      if ((*table)[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    }
  }
  return std::nullopt;
}

// ---- Johab
// ---------------------------------------------------------------------------------------- A
// two-byte Johab code below lead byte 0xD8 is 1 iiiii mmmmm fffff: initial, medial and final jamo
// indices. The symbol and Hanja area (lead 0xD9-0xF9) is KS X 1001 rearranged.

constexpr std::uint8_t kNone = 0xFF;
// kFill marks the 5-bit field value that means "no jamo in this position"; kNone marks values that
// are not valid at all.
constexpr std::uint8_t kFill = 0xFE;

// Maps an initial-consonant field value to its index 0-18 in Unicode syllable composition.
constexpr std::array<std::uint8_t, 32> kInitialIndex = {
    kNone, kFill, 0,     1,     2,     3,     4,     5,     6,     7,    8,
    9,     10,    11,    12,    13,    14,    15,    16,    17,    18,   kNone,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
// Maps a medial-vowel field value to its index 0-20.
constexpr std::array<std::uint8_t, 32> kMedialIndex = {
    kNone, kNone, kFill, 0,  1,  2,  3,  4,  kNone, kNone, 5,  6,  7,  8,  9,     10,
    kNone, kNone, 11,    12, 13, 14, 15, 16, kNone, kNone, 17, 18, 19, 20, kNone, kNone};
// Maps a final-consonant field value to its index 1-27. Index 0, meaning no final, is reached
// through kFill instead, and the syllable formula treats kFill as 0.
constexpr std::array<std::uint8_t, 32> kFinalIndex = {
    kNone, kFill, 1,     2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,    14,
    15,    16,    kNone, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, kNone, kNone};

// Low byte of the compatibility jamo (U+31xx) of each 5-bit field value; 0 where none.
constexpr std::array<std::uint8_t, 32> kInitialJamo = {
    0,    0,    0x31, 0x32, 0x34, 0x37, 0x38, 0x39, 0x41, 0x42, 0x43, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
// Indexed by the medial field value; the initial and final tables beside it work the same way.
constexpr std::array<std::uint8_t, 32> kMedialJamo = {
    0, 0, 0,    0x4F, 0x50, 0x51, 0x52, 0x53, 0, 0, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0, 0, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0, 0, 0x60, 0x61, 0x62, 0x63, 0,    0};
constexpr std::array<std::uint8_t, 32> kFinalJamo = {
    0,    0,    0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0,    0x42, 0x44, 0x45, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0,    0};

// One Johab pair to its character, or none.
std::optional<char32_t> decode_johab_pair(std::uint8_t lead, std::uint8_t trail) {
  // Lead bytes below 0xD8 hold the three 5-bit fields. Trace: 0x8861 gives fields 2, 3 and 1,
  // hence indices 0, 0 and kFill, hence U+AC00 + 0 + 0 + 0 = U+AC00.
  if (lead < 0xD8) {
    const unsigned code = (unsigned{lead} << 8) | trail;
    const unsigned f_initial = (code >> 10) & 0x1F;
    const unsigned f_medial = (code >> 5) & 0x1F;
    const unsigned f_final = code & 0x1F;
    const std::uint8_t i = kInitialIndex[f_initial];
    const std::uint8_t m = kMedialIndex[f_medial];
    const std::uint8_t f = kFinalIndex[f_final];
    // Any invalid field value makes the whole pair invalid.
    if (i == kNone || m == kNone || f == kNone) return std::nullopt;
    // With a filled initial, the pair is a standalone jamo only when exactly one field is real;
    // all three filled gives U+3000. Any other mix of fill and real fields is rejected.
    if (i == kFill) {
      if (m == kFill)
        return f == kFill ? char32_t{0x3000} : char32_t{0x3100u | kFinalJamo[f_final]};
      if (f == kFill) return char32_t{0x3100u | kMedialJamo[f_medial]};
      return std::nullopt;
    }
    if (m == kFill) {
      if (f == kFill) return char32_t{0x3100u | kInitialJamo[f_initial]};
      return std::nullopt;
    }
    // Full syllable: 588 = 21 medials x 28 finals, so the three indices compose into the
    // U+AC00-U+D7A3 block.
    return char32_t{0xAC00u + i * 588u + m * 28u + (f == kFill ? 0u : f)};
  }
  // Rejects lead bytes outside the symbol and Hanja area and trail bytes outside the two usable
  // ranges, along with one excluded block under lead 0xDA.
  if (lead == 0xD8 || lead == 0xDF || lead > 0xF9 || trail < 0x31 ||
      (trail >= 0x80 && trail < 0x91) || (trail & 0x7F) == 0x7F ||
      (lead == 0xDA && trail >= 0xA1 && trail <= 0xD3)) {
    return std::nullopt;
  }
  // Each lead byte covers two KS X 1001 rows: trail 0x31-0x7E and 0x91-0xA0 the first, 0xA1-0xFE
  // the second.
  const unsigned row_pair = lead < 0xE0 ? 2u * (lead - 0xD9u) : 2u * (lead - 0xE0u) + 0x29u;
  // Trail bytes 0x31-0x7E and 0x91-0xFE become one cell index 0-187; 0x91 maps to 78, so cell 94
  // (trail 0xA1) starts the second row of the pair.
  const unsigned cell = trail < 0x91 ? trail - 0x31u : trail - 0x43u;
  // Trace: lead 0xD9 with trail 0x31 gives row_pair 0 and cell 0, hence row 0x21 and column 0x21;
  // trail 0xA1 gives cell 94, hence row 0x22 and column 0x21. Lead 0xE0 begins at row_pair 0x29,
  // which is row 0x4A.
  const unsigned row = row_pair + (cell < 94 ? 0u : 1u) + 0x21u;
  const unsigned column = (cell < 94 ? cell : cell - 94u) + 0x21u;
  // Setting the high bits gives the EUC-KR form of the row and column, so the first example above
  // becomes the bytes A1 A1.
  const std::array<std::uint8_t, 2> euc = {static_cast<std::uint8_t>(row | 0x80),
                                           static_cast<std::uint8_t>(column | 0x80)};
  // The character is taken from the EUC-KR converter (the code page 949 superset, see
  // kEncodingNames) instead of a table of its own.
  const DecodedText d = icu_decode(StandardEncoding::EucKr, euc);
  if (d.had_errors || d.text.empty()) return std::nullopt;
  std::size_t at = 0;
  const char32_t cp = next_code_point(d.text, at);
  // The two bytes must decode to exactly one code point; anything else is treated as no mapping.
  if (at != d.text.size()) return std::nullopt;
  return cp;
}

// Bytes below 0x80 stand alone; any other byte needs a trail byte. A failed pair consumes only its
// lead byte, so the trail byte is read again as the start of the next character.
DecodedText decode_johab(std::span<const std::uint8_t> bytes) {
  DecodedText result;
  // Reserved at twice the input size: two Johab bytes yield at most three UTF-8 bytes, and ASCII
  // bytes yield one each.
  result.text.reserve(bytes.size() * 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      result.text.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A lead byte at the very end has no trail byte and falls through to U+FFFD.
    if (i + 1 < bytes.size()) {
      if (const auto cp = decode_johab_pair(b, bytes[i + 1])) {
        append_utf8(result.text, *cp);
        i += 2;
        continue;
      }
    }
    append_utf8(result.text, kReplacement);
    result.had_errors = true;
    ++i;
  }
  return result;
}

// Field value of a jamo index for encoding (inverse of the index tables).
constexpr std::uint8_t field_of(const std::array<std::uint8_t, 32>& table, std::uint8_t index) {
  // Returns the first field value whose entry equals index. Valid indices never equal kFill or
  // kNone, so those slots cannot match. 0 is returned if no match is found; callers pass only
  // in-range indices.
  for (std::uint8_t f = 0; f < 32; ++f) {
    if (table[f] == index) return f;
  }
  return 0;
}

// Inverse of decode_johab_pair. Trace: U+AC00 gives s = 0, so i, m and f are all 0; the fields are
// 2, 3 and 1 (fill, as f is 0), which gives 0x8861.
std::optional<std::uint16_t> encode_johab_char(char32_t cp) {
  if (cp >= 0xAC00 && cp <= 0xD7A3) {
    const unsigned s = cp - 0xAC00;
    const auto i = static_cast<std::uint8_t>(s / 588);
    const auto m = static_cast<std::uint8_t>((s / 28) % 21);
    const auto f = static_cast<std::uint8_t>(s % 28);
    const unsigned code = 0x8000u | (unsigned{field_of(kInitialIndex, i)} << 10) |
                          (unsigned{field_of(kMedialIndex, m)} << 5) |
                          (f == 0 ? 1u : field_of(kFinalIndex, f));
    return static_cast<std::uint16_t>(code);
  }
  // Compatibility jamo are encoded with the other two fields filled. The initial table is tried
  // before the final and the medial, so a consonant found in both consonant tables takes its
  // initial form. U+3131 gives 0x8000 | 2<<10 | 2<<5 | 1 = 0x8841, which decodes back to U+3131.
  if (cp >= 0x3131 && cp <= 0x3163) {
    const auto low = static_cast<std::uint8_t>(cp & 0xFF);
    for (unsigned f = 0; f < 32; ++f) {
      if (kInitialJamo[f] == low)
        return static_cast<std::uint16_t>(0x8000u | (f << 10) | (2u << 5) | 1u);
    }
    for (unsigned f = 0; f < 32; ++f) {
      if (kFinalJamo[f] == low)
        return static_cast<std::uint16_t>(0x8000u | (1u << 10) | (2u << 5) | f);
    }
    for (unsigned f = 0; f < 32; ++f) {
      if (kMedialJamo[f] == low)
        return static_cast<std::uint16_t>(0x8000u | (1u << 10) | (f << 5) | 1u);
    }
    return std::nullopt;
  }
  // Other characters are looked up through EUC-KR; only the rows that Johab's symbol and Hanja
  // area holds, 0x21-0x2C and 0x4A-0x7D, can be placed.
  std::u16string units;
  if (cp >= 0x10000) return std::nullopt;  // KS X 1001 holds nothing above the BMP
  units.push_back(static_cast<char16_t>(cp));
  const EncodedText e = icu_encode(StandardEncoding::EucKr, units);
  if (e.had_errors || e.bytes.size() != 2) return std::nullopt;
  const unsigned row = e.bytes[0] - 0x80u;
  const unsigned column = e.bytes[1] - 0x80u;
  if (e.bytes[0] < 0x80 || e.bytes[1] < 0x80) return std::nullopt;
  const bool symbol_row = row >= 0x21 && row <= 0x2C;
  const bool hanja_row = row >= 0x4A && row <= 0x7D;
  if (!(symbol_row || hanja_row) || column < 0x21 || column > 0x7E) return std::nullopt;
  // t1 packs two rows per lead byte. Row 0x21 gives 0x1B2, hence lead 0xD9. Row 0x4B gives 0x1C1,
  // which is odd, so the column is offset by 94; column 0x21 then gives t2 = 94, hence trail 0xA1
  // under lead 0xE0.
  const unsigned t1 = symbol_row ? row - 0x21u + 0x1B2u : row - 0x21u + 0x197u;
  const unsigned t2 = ((t1 & 1u) != 0 ? 94u : 0u) + (column - 0x21u);
  const auto lead = static_cast<std::uint8_t>(t1 >> 1);
  const auto trail = static_cast<std::uint8_t>(t2 < 0x4E ? t2 + 0x31u : t2 + 0x43u);
  // The pair must decode back to cp, which guards against any drift between this arithmetic and
  // decode_johab_pair's.
  const auto back = decode_johab_pair(lead, trail);
  if (!back || *back != cp) return std::nullopt;
  return static_cast<std::uint16_t>((unsigned{lead} << 8) | trail);
}

// ---- Code-page names
// ------------------------------------------------------------------------------

constexpr std::array<std::string_view, 44> kDwgCodePageNames = {{
    "ASCII",     "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-6",
    "ISO8859-7", "ISO8859-8", "ISO8859-9", "DOS437",    "DOS850",    "DOS852",    "DOS855",
    "DOS857",    "DOS860",    "DOS861",    "DOS863",    "DOS864",    "DOS865",    "DOS869",
    "ANSI_932",  "MAC-ROMAN", "BIG5",      "KOREAN",    "JOHAB",     "DOS866",    "ANSI_1250",
    "ANSI_1251", "ANSI_1252", "GB2312",    "ANSI_1253", "ANSI_1254", "ANSI_1255", "ANSI_1256",
    "ANSI_1257", "ANSI_874",  "ANSI_932",  "GB2312",    "KOREAN",    "BIG5",      "JOHAB",
    "UTF-8",     "ANSI_1258",
}};

// A lowercase code-page name and the encoding it selects.
struct NamedEncoding {
  std::string_view name;
  std::optional<LegacyEncoding> encoding;  // none: the Unicode names
};

using SE = StandardEncoding;

// Built once, on first use. Names mapped to nullopt (the Unicode names) give the same empty result
// from encoding_from_code_page as an unknown name.
const std::vector<NamedEncoding>& named_encodings() {
  static const std::vector<NamedEncoding> table = [] {
    std::vector<NamedEncoding> t = {
        {"utf8", std::nullopt},
        {"utf-8", std::nullopt},
        {"ascii", std::nullopt},
        {"unicode", std::nullopt},
        {"big5", SE::Big5},
        {"dos950", SE::Big5},
        {"ansi_950", SE::Big5},
        {"gb2312", SE::Gbk},
        {"ansi_936", SE::Gbk},
        {"korean", SE::EucKr},
        {"ansi_949", SE::EucKr},
        {"dos932", SE::ShiftJis},
        {"ansi_932", SE::ShiftJis},
        {"johab", LegacyEncoding::johab()},
        {"dos866", SE::Ibm866},
        {"koi8-r", SE::Koi8R},
        {"koi8-u", SE::Koi8U},
        {"mac-roman", SE::Macintosh},
        {"ansi_874", SE::Windows874},
        {"ansi_1250", SE::Windows1250},
        {"ansi_1251", SE::Windows1251},
        {"ansi_1252", SE::Windows1252},
        {"ansi_1253", SE::Windows1253},
        {"ansi_1254", SE::Windows1254},
        {"ansi_1255", SE::Windows1255},
        {"ansi_1256", SE::Windows1256},
        {"ansi_1257", SE::Windows1257},
        {"ansi_1258", SE::Windows1258},
    };
    for (const auto& d : kDosTables) {
      static const std::array<std::string_view, 11> kNames = {
          "dos437", "dos850", "dos852", "dos855", "dos857", "dos860",
          "dos861", "dos863", "dos864", "dos865", "dos869"};
      // The name is picked by the entry's position in kDosTables, so kNames must list the pages in
      // the same order.
      t.push_back({kNames[static_cast<std::size_t>(&d - kDosTables.data())],
                   LegacyEncoding::dos(d.number)});
    }
    // The ISO 8859 suffixes 1 and 9 select the windows-1252 and windows-1254 supersets rather than
    // the ISO tables.
    const std::array<std::pair<std::string_view, SE>, 13> iso = {{
        {"1", SE::Windows1252},
        {"2", SE::Iso8859_2},
        {"3", SE::Iso8859_3},
        {"4", SE::Iso8859_4},
        {"5", SE::Iso8859_5},
        {"6", SE::Iso8859_6},
        {"7", SE::Iso8859_7},
        {"8", SE::Iso8859_8},
        {"9", SE::Windows1254},
        {"10", SE::Iso8859_10},
        {"13", SE::Iso8859_13},
        {"14", SE::Iso8859_14},
        {"15", SE::Iso8859_15},
    }};
    // The names must outlive the table: keep them in static storage.
    static std::vector<std::string> iso_names;
    // Each string_view in the table points into a string in iso_names. Reserving first means no
    // push_back reallocates the vector and moves those strings, which would leave the views
    // dangling.
    iso_names.reserve(iso.size() * 2);
    for (const auto& [suffix, enc] : iso) {
      iso_names.push_back(fmt::format("iso8859-{}", suffix));
      iso_names.push_back(fmt::format("iso_8859-{}", suffix));
    }
    for (std::size_t k = 0; k < iso.size(); ++k) {
      t.push_back({iso_names[2 * k], iso[k].second});
      t.push_back({iso_names[2 * k + 1], iso[k].second});
    }
    return t;
  }();
  return table;
}

// A lowercase code-page name and its 1-based position in kDwgCodePageNames.
struct NamedIndex {
  std::string_view name;
  std::uint16_t index;
};

// Index n refers to kDwgCodePageNames[n - 1]: "dos437" gives 11, which is the entry "DOS437".
// Aliases share an index.
constexpr NamedIndex kDwgCodePageIndex[] = {
    {"ascii", 1},      {"iso8859-1", 2},  {"iso8859-2", 3},  {"iso8859-3", 4},   {"iso8859-4", 5},
    {"iso8859-5", 6},  {"iso8859-6", 7},  {"iso8859-7", 8},  {"iso8859-8", 9},   {"iso8859-9", 10},
    {"iso_8859-1", 2}, {"iso_8859-2", 3}, {"iso_8859-3", 4}, {"iso_8859-4", 5},  {"iso_8859-5", 6},
    {"iso_8859-6", 7}, {"iso_8859-7", 8}, {"iso_8859-8", 9}, {"iso_8859-9", 10}, {"dos437", 11},
    {"dos850", 12},    {"dos852", 13},    {"dos855", 14},    {"dos857", 15},     {"dos860", 16},
    {"dos861", 17},    {"dos863", 18},    {"dos864", 19},    {"dos865", 20},     {"dos869", 21},
    {"dos932", 22},    {"ansi_932", 22},  {"mac-roman", 23}, {"big5", 24},       {"dos950", 24},
    {"ansi_950", 24},  {"korean", 25},    {"ansi_949", 25},  {"johab", 26},      {"dos866", 27},
    {"ansi_1250", 28}, {"ansi1250", 28},  {"ansi_1251", 29}, {"ansi1251", 29},   {"ansi_1252", 30},
    {"ansi1252", 30},  {"gb2312", 31},    {"ansi_936", 31},  {"ansi_1253", 32},  {"ansi1253", 32},
    {"ansi_1254", 33}, {"ansi1254", 33},  {"ansi_1255", 34}, {"ansi1255", 34},   {"ansi_1256", 35},
    {"ansi1256", 35},  {"ansi_1257", 36}, {"ansi1257", 36},  {"ansi_874", 37},   {"utf8", 43},
    {"utf-8", 43},     {"unicode", 43},   {"ansi_1258", 44}, {"ansi1258", 44},
};

// ---- Escapes
// -------------------------------------------------------------------------------------

// Four characters as an unsigned 16-bit hexadecimal number; a single leading "+" is skipped.
std::optional<std::uint16_t> parse_field(std::string_view s) noexcept {
  // Precondition: s has at least four characters. With a leading '+', only three hex digits
  // (positions 1-3) are read, so "+1A2" gives 0x1A2. The escape decoders pass the four characters
  // after the escape head, so "00E9" gives 0xE9.
  std::size_t k = 0;
  if (s[0] == '+') k = 1;
  unsigned v = 0;
  for (; k < 4; ++k) {
    const char c = s[k];
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    v = (v << 4) | d;
  }
  return static_cast<std::uint16_t>(v);
}

// Precondition: i + 2 < text.size(); the callers check the remaining length first.
bool is_escape_head(std::string_view text, std::size_t i, char letter) noexcept {
  return text[i] == '\\' && text[i + 1] == letter && text[i + 2] == '+';
}

}  // namespace

// ---- Public interface
// ------------------------------------------------------------------------------

std::string_view encoding_name(StandardEncoding encoding) noexcept {
  // Indexes kEncodingNames by the enum value, the same indexing ConverterCache uses.
  return kEncodingNames[static_cast<std::size_t>(encoding)].canonical;
}

// Only numbers with a table in kDosTables make an encoding.
std::optional<LegacyEncoding> LegacyEncoding::dos(std::uint16_t number) noexcept {
  if (dos_table(number) == nullptr) return std::nullopt;
  return LegacyEncoding(Value(DosCodePage{number}));
}

// Standard encodings report their canonical name, DOS pages "DOS" plus the number, and anything
// else is Johab.
std::string LegacyEncoding::name() const {
  if (const auto* s = std::get_if<StandardEncoding>(&value_)) return std::string(encoding_name(*s));
  if (const auto* d = std::get_if<DosCodePage>(&value_)) return fmt::format("DOS{}", d->number);
  return "Johab";
}

DecodedText LegacyEncoding::decode(std::span<const std::uint8_t> bytes) const {
  // Most drawing texts are plain ASCII: every encoding here except UTF-16 and DOS 864 (whose
  // 0x25 is U+066A) keeps those bytes, and no byte-order mark is ASCII.
  const auto* s = std::get_if<StandardEncoding>(&value_);
  // UTF-16 never keeps single ASCII bytes, and DOS 864 changes 0x25, so these skip the fast path
  // below.
  const bool keeps_ascii =
      s != nullptr ? (*s != StandardEncoding::Utf16Le && *s != StandardEncoding::Utf16Be)
                   : !(std::holds_alternative<DosCodePage>(value_) &&
                       std::get<DosCodePage>(value_).number == 864);
  if (keeps_ascii &&
      std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; })) {
    // Fast path: all-ASCII input is copied unchanged, with no converter involved.
    return {std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false};
  }
  // Dispatch by variant: a standard encoding (BOM-aware), a DOS table, or Johab as the remaining
  // case.
  if (s != nullptr) return decode_standard(*s, bytes);
  if (const auto* d = std::get_if<DosCodePage>(&value_)) return decode_dos(d->number, bytes);
  return decode_johab(bytes);
}

// Standard encodings go through UTF-16 to ICU. DOS pages and Johab are encoded one code point at a
// time, and whatever cannot be encoded becomes '?' with had_errors set.
EncodedText LegacyEncoding::encode(std::string_view text) const {
  if (const auto* s = std::get_if<StandardEncoding>(&value_)) {
    return icu_encode(*s, utf8_to_utf16(text));
  }
  EncodedText result;
  result.bytes.reserve(text.size());
  std::size_t i = 0;
  const auto* dos = std::get_if<DosCodePage>(&value_);
  while (i < text.size()) {
    // Malformed UTF-8 arrives as U+FFFD; for a DOS page that is always refused and ends up as '?'.
    const char32_t cp = next_code_point(text, i);
    if (dos != nullptr) {
      if (const auto b = encode_dos_char(dos->number, cp)) {
        result.bytes.push_back(*b);
        continue;
      }
    } else if (cp < 0x80) {
      result.bytes.push_back(static_cast<std::uint8_t>(cp));
      continue;
    } else if (const auto code = encode_johab_char(cp)) {
      result.bytes.push_back(static_cast<std::uint8_t>(*code >> 8));
      result.bytes.push_back(static_cast<std::uint8_t>(*code & 0xFF));
      continue;
    }
    // Reached when the DOS page or Johab has no byte for cp.
    result.bytes.push_back('?');
    result.had_errors = true;
  }
  return result;
}

// Matching is on the exact lowercase name, so "ANSI_1252" and "ansi_1252" are the same; a name
// missing from the table gives nullopt.
std::optional<LegacyEncoding> encoding_from_code_page(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  for (const auto& entry : named_encodings()) {
    if (entry.name == lower) return entry.encoding;
  }
  // An unknown name must not override an encoding the caller has already chosen (the DXF
  // driver's code page, then the header's); the DWG path falls back to windows-1252 itself.
  return std::nullopt;
}

// A number out of range maps to "ANSI_1252". Names with no legacy encoding, including "ASCII" and
// "UTF-8", also end up as windows-1252 through value_or.
LegacyEncoding encoding_from_dwg_code_page(std::int32_t number) {
  return encoding_from_code_page(dwg_code_page_name(number))
      .value_or(LegacyEncoding::windows_1252());
}

// Unknown names give 30, the position of "ANSI_1252" in kDwgCodePageNames.
std::uint16_t dwg_code_page_index(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  for (const auto& entry : kDwgCodePageIndex) {
    if (entry.name == lower) return entry.index;
  }
  return 30;
}

// Valid numbers are 1-44, 1-based into kDwgCodePageNames; anything else is treated as ANSI_1252.
std::string_view dwg_code_page_name(std::int32_t number) noexcept {
  if (number < 1 || number > 44) return "ANSI_1252";
  return kDwgCodePageNames[static_cast<std::size_t>(number - 1)];
}

// If the whole text encodes cleanly, those bytes are returned. Otherwise each code point is
// encoded on its own, and any that fail become \U+XXXX escapes in uppercase hex, which
// decode_cif_escapes reads back. This costs one encode call per character.
std::vector<std::uint8_t> encode_with_unicode_escapes(std::string_view text,
                                                      const LegacyEncoding& encoding) {
  EncodedText whole = encoding.encode(text);
  if (!whole.had_errors) return std::move(whole.bytes);
  std::vector<std::uint8_t> out;
  out.reserve(whole.bytes.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(text, i);
    const EncodedText one = encoding.encode(text.substr(start, i - start));
    if (!one.had_errors) {
      out.insert(out.end(), one.bytes.begin(), one.bytes.end());
      continue;
    }
    auto put_escape = [&out](unsigned unit) {
      const std::string escape = fmt::format("\\U+{:04X}", unit);
      out.insert(out.end(), escape.begin(), escape.end());
    };
    // Code points above the BMP are written as two escapes, one per surrogate: U+1F600 becomes
    // \U+D83D\U+DE00, which decode_cif_escapes joins again.
    if (cp >= 0x10000) {
      put_escape(0xD800u + ((cp - 0x10000u) >> 10));
      put_escape(0xDC00u + ((cp - 0x10000u) & 0x3FFu));
    } else {
      put_escape(cp);
    }
  }
  return out;
}

// Decodes UTF-16LE bytes. The first unit that is non-ASCII or NUL ends the fast copy; NUL goes
// through the sink so drop_nul applies to it. Trace: 41 00 E9 00 copies 'A', then the sink writes
// U+00E9 as C3 A9. A trailing odd byte gives U+FFFD.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes, bool drop_nul) {
  std::string out;
  const std::size_t pairs = bytes.size() / 2;
  // Most texts of a drawing are ASCII throughout: those units are copied as they stand, and the
  // sink takes over from the first other one (an ASCII unit leaves no surrogate pending).
  std::size_t k = 0;
  // Writes straight into the string's storage and keeps only the first k characters, so no
  // per-character push_back is needed.
  out.resize_and_overwrite(pairs, [&](char* data, std::size_t) {
    for (; k < pairs; ++k) {
      const std::uint8_t low = bytes[2 * k];
      if (bytes[2 * k + 1] != 0 || low == 0 || low >= 0x80) break;
      data[k] = static_cast<char>(low);
    }
    return k;
  });
  // Every unit was plain ASCII and no odd byte is left over.
  if (k == pairs && bytes.size() % 2 == 0) return out;
  // Allows for the remaining units to grow by half again, plus room for a trailing replacement
  // character.
  out.reserve(k + (pairs - k) * 3 / 2 + 3);
  Utf16Sink sink(out, drop_nul);
  for (; k < pairs; ++k) {
    sink.put(static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
  }
  sink.finish();
  if (bytes.size() % 2 != 0) append_utf8(out, kReplacement);
  return out;
}

// Invalid code points become U+FFFD before encoding. U+00E9 gives C3 A9; U+20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A cheap check that lets callers skip both escape passes when neither escape head occurs.
bool has_legacy_escape(std::string_view text) noexcept {
  return text.find("\\U+") != std::string_view::npos || text.find("\\M+") != std::string_view::npos;
}

// Escapes are pure ASCII, so scanning UTF-8 bytes finds exactly the escapes a scan over
// characters would: a multi-byte character never matches an escape character.
std::string decode_cif_escapes(std::string_view text) {
  // Each \U+XXXX escape needs exactly four hex digits; an escape with a bad digit is copied as
  // literal text. A high-surrogate escape directly followed by a low-surrogate escape combines
  // into one code point.
  if (text.find("\\U+") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // Checking that at least seven characters remain keeps is_escape_head and the four-digit field
    // within the text.
    if (n - i >= 7 && is_escape_head(text, i, 'U')) {
      if (const auto v = parse_field(text.substr(i + 3, 4))) {
        if (*v >= 0xD800 && *v <= 0xDBFF && n - i >= 14 && is_escape_head(text, i + 7, 'U')) {
          if (const auto w = parse_field(text.substr(i + 10, 4));
              w && *w >= 0xDC00 && *w <= 0xDFFF) {
            // \U+D83D\U+DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            append_utf8(out, 0x10000u + ((*v & 0x3FFu) << 10) + (*w & 0x3FFu));
            i += 14;
            continue;
          }
        }
        // A surrogate that did not form a pair writes nothing; any other value is appended as
        // UTF-8.
        if (*v < 0xD800 || *v > 0xDFFF) append_utf8(out, *v);
        i += 7;  // a lone surrogate is dropped
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// Handles \M+nXXXX: digit n from 1 to 5 picks the encoding, and XXXX is a two-byte code, high byte
// first. If the bytes do not decode cleanly, the escape stays as literal text.
std::string decode_mif_escapes(std::string_view text) {
  if (text.find("\\M+") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (n - i >= 8 && is_escape_head(text, i, 'M') && text[i + 3] >= '1' && text[i + 3] <= '5') {
      if (const auto v = parse_field(text.substr(i + 4, 4))) {
        // Digit 1 selects Shift_JIS, 2 Big5, 3 EUC-KR, 4 Johab and 5 GBK.
        static constexpr std::array<LegacyEncoding, 5> kPages = {
            LegacyEncoding(StandardEncoding::ShiftJis), LegacyEncoding(StandardEncoding::Big5),
            LegacyEncoding(StandardEncoding::EucKr), LegacyEncoding::johab(),
            LegacyEncoding(StandardEncoding::Gbk)};
        const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(*v >> 8),
                                                   static_cast<std::uint8_t>(*v & 0xFF)};
        // The digit was checked to be 1-5 above, so the index is 0-4.
        const DecodedText d = kPages[static_cast<std::size_t>(text[i + 3] - '1')].decode(bytes);
        if (!d.had_errors) {
          out += d.text;
          i += 8;
          continue;
        }
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// The \M+ pass runs on the original text and the \U+ pass on its result, so a \U+005C decoded to a
// backslash cannot join the text after it into a new \M+ escape.
std::string decode_legacy_escapes(std::string_view text) {
  return decode_cif_escapes(decode_mif_escapes(text));
}

std::string decode_legacy_escapes_owned(std::string text) {
  // Text with no escape head is returned as it is, without copying.
  if (!has_legacy_escape(text)) return text;
  return decode_legacy_escapes(text);
}

}  // namespace draftkit::dxf
