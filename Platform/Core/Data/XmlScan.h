#pragma once
// The byte-level scans the XML reader makes over a document's text: classes of bytes, names,
// whitespace, line ends and runs of character data. Inline, since the reader calls them for every
// element; the text is only read.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Vl::Core::Data::XmlScan {

// Classes of bytes, looked up once per byte.
enum ByteClass : unsigned char {
    SpaceByte = 1,
    NameStartByte = 2,
    NameByte = 4,
    UnderscoreByte = 8,
};

struct ByteClasses {
    unsigned char of[256] = {};

    // Name bytes as the parser of any XML takes them: every byte of a multi-byte UTF-8 character
    // counts, so that names in any script read.
    constexpr ByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
                               || c == ':' || c >= 0x80;
            const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            of[c] = (space ? SpaceByte : 0) | (start ? NameStartByte : 0) | (name ? NameByte : 0)
                    | (c == '_' ? UnderscoreByte : 0);
        }
    }
};

inline constexpr ByteClasses Classes;

inline unsigned ClassOf(char c)
{
    return Classes.of[static_cast<unsigned char>(c)];
}

inline bool IsSpace(char c)
{
    return (ClassOf(c) & SpaceByte) != 0;
}

inline bool IsNameStart(char c)
{
    return (ClassOf(c) & NameStartByte) != 0;
}

inline bool IsNameChar(char c)
{
    return (ClassOf(c) & NameByte) != 0;
}

inline bool IsBlank(const char* begin, const char* end)
{
    for (; begin < end; ++begin) {
        if (!IsSpace(*begin)) {
            return false;
        }
    }
    return true;
}

inline bool StartsWith(const char* at, const char* end, const char* literal)
{
    const std::size_t length = std::strlen(literal);
    return std::size_t(end - at) >= length && std::memcmp(at, literal, length) == 0;
}

inline const char* Find(const char* at, const char* end, const char* literal)
{
    const std::size_t length = std::strlen(literal);
    return static_cast<const char*>(memmem(at, std::size_t(end - at), literal, length));
}

inline const char* SkipSpace(const char* at, const char* end)
{
    while (at < end && IsSpace(*at)) {
        ++at;
    }
    return at;
}

// Past the name at at; classes gathers the classes of its bytes.
inline const char* SkipName(const char* at, const char* end, unsigned& classes)
{
    unsigned all = 0;
    for (unsigned kind; at < end && ((kind = ClassOf(*at)) & NameByte) != 0; ++at) {
        all |= kind;
    }
    classes = all;
    return at;
}

inline const char* SkipName(const char* at, const char* end)
{
    unsigned classes;
    return SkipName(at, end, classes);
}

// Line ends in [begin, end), eight bytes at a time: a byte of a word XOR line ends is zero where
// the text has one, each zero byte leaves its high bit set in the mask below, and the multiply
// sums those bits into the top byte.
inline int CountLineEnds(const char* begin, const char* end)
{
    constexpr std::uint64_t Ends = 0x0A0A0A0A0A0A0A0Aull;
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    std::size_t count = 0;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, 8);
        const std::uint64_t x = word ^ Ends;
        const std::uint64_t ends = ~(((x & Low7) + Low7) | x | Low7) >> 7;
        count += std::size_t((ends * 0x0101010101010101ull) >> 56);
    }
    for (; begin < end; ++begin) {
        count += *begin == '\n' ? 1 : 0;
    }
    return int(count);
}

// Whether a chunk or key name as written needs unescaping (it holds "_x"); most names are taken
// as they stand.
inline bool IsEscaped(const char* begin, const char* end)
{
    for (const char* at = begin; at + 1 < end; ++at) {
        if (at[0] == '_' && at[1] == 'x') {
            return true;
        }
    }
    return false;
}

inline bool Equal(const char* a, const char* b, std::size_t length)
{
    return std::memcmp(a, b, length) == 0;
}

// Character data from at up to the next '<' (or end): where it stops, how many line ends it holds,
// whether it holds a reference ('&') and whether it is whitespace alone.
struct TextRun {
    const char* stop;
    int lineEnds = 0;
    bool reference = false;
    bool blank = true;
};

inline int CountBits(unsigned bits)
{
    int count = 0;
    for (; bits != 0; bits &= bits - 1) {
        ++count;
    }
    return count;
}

inline TextRun ScanText(const char* at, const char* end)
{
    TextRun run;
#ifdef __SSE2__
    // Sixteen bytes at a time: a mask per byte kind, cut at the first '<'.
    const __m128i less = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, less)));
        const unsigned before = stops != 0 ? (stops & (0u - stops)) - 1 : 0xFFFFu;
        const __m128i ends = _mm_cmpeq_epi8(bytes, lineEnd);
        const __m128i spaces = _mm_or_si128(
            _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, space)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, cr)));
        run.lineEnds += CountBits(unsigned(_mm_movemask_epi8(ends)) & before);
        const unsigned amps = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, amp)));
        run.reference = run.reference || (amps & before) != 0;
        run.blank = run.blank && (unsigned(_mm_movemask_epi8(spaces)) & before) == before;
        if (stops != 0) {
            run.stop = at + __builtin_ctz(stops);
            return run;
        }
    }
#endif
    for (; at < end && *at != '<'; ++at) {
        run.lineEnds += *at == '\n' ? 1 : 0;
        run.reference = run.reference || *at == '&';
        run.blank = run.blank && IsSpace(*at);
    }
    run.stop = at;
    return run;
}

} // namespace Vl::Core::Data::XmlScan
