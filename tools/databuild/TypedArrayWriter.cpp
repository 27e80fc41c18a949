/*
 * Turns the text of a typed array into its stored bytes in two steps. The text is cut into tokens
 * that carry their line numbers, and a recursive descent parser builds a tree of TypedArraySource
 * nodes from them. The writer then walks that tree depth first and puts each array's header and
 * elements into one shared LittleEndianWriter. Value ranges, length and nesting are checked only
 * while parsing; the writer casts without checking, so a tree built in code must already keep
 * those limits.
 */
#include "tools/databuild/TypedArrayWriter.h"

#include "engine/PackFormat.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"

namespace databuild {

namespace pf = packformat;

namespace {

// The text is a view and not a copy, so the characters it points at must outlive the token.
struct Token {
    std::string_view text;
    int line;
};

// Brackets are tokens of their own even with no blanks around them: "ints[1 -2]#x" gives "ints",
// "[", "1", "-2" and "]".
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    for (const SourceLine& line : splitLines(text)) {
        std::string_view rest = line.text;
        size_t i = 0;
        while (i < rest.size()) {
            const char c = rest[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '[' || c == ']') {
                tokens.push_back({rest.substr(i, 1), line.number});
                ++i;
            } else {
                // A word ends at the characters the branches above handle, so both places must
                // name the same set. The first character is none of them, so a word is never empty
                // and the scan moves on.
                const size_t start = i;
                while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '[' && rest[i] != ']' &&
                       rest[i] != '#')
                    ++i;
                tokens.push_back({rest.substr(start, i - start), line.number});
            }
        }
    }
    return tokens;
}

struct Limits {
    const char* name;
    int bits;
};

// One token of lookahead is enough: m_pos only moves forward, and each method leaves it behind the
// last token it used. The file name is held by reference, so the string must outlive the parser.
class Parser {
public:
    Parser(std::vector<Token> tokens, const std::string& file) : m_tokens(std::move(tokens)), m_file(file) {}

    TypedArraySource parseTop() {
        if (m_tokens.empty()) throwAt(m_file, 1, "no typed array");
        // The outermost array counts as level 1.
        TypedArraySource array = parse(1);
        if (m_pos < m_tokens.size()) throwAt(m_file, m_tokens[m_pos].line, "text after the array");
        return array;
    }

private:
    TypedArraySource parse(int depth) {
        const Token kind = next("a kind (bytes, shorts, ints or list)");
        TypedArraySource array;
        array.line = kind.line;
        if (kind.text == "bytes") array.kind = TypedArraySource::Kind::Bytes;
        else if (kind.text == "shorts") array.kind = TypedArraySource::Kind::Shorts;
        else if (kind.text == "ints") array.kind = TypedArraySource::Kind::Ints;
        else if (kind.text == "list") array.kind = TypedArraySource::Kind::List;
        else throwAt(m_file, kind.line, "unknown kind \"" + std::string(kind.text) + "\" (bytes, shorts, ints or list)");
        // A list at the deepest level is refused even when empty, because its elements would lie
        // one level too deep; an array of numbers is still accepted there. The check also bounds
        // the recursion.
        if (array.kind == TypedArraySource::Kind::List && depth >= pf::kMaxDepth) {
            throwAt(m_file, kind.line, "arrays nested more than " + std::to_string(pf::kMaxDepth) + " levels deep");
        }
        if (next("\"[\"").text != "[") throwAt(m_file, kind.line, "\"[\" must follow the kind");
        size_t count = 0;
        while (true) {
            // This has to come before m_tokens[m_pos] is read. The error names the line where the
            // array starts, which is easier to trace than the end of the file.
            if (m_pos == m_tokens.size()) throwAt(m_file, kind.line, "array without its closing \"]\"");
            if (m_tokens[m_pos].text == "]") {
                ++m_pos;
                break;
            }
            // Counted before the element is parsed, so the first one over the limit is refused and
            // the length still fits the u16 in the header.
            if (++count > size_t(pf::kMaxLength)) {
                throwAt(m_file, kind.line, "more than " + std::to_string(pf::kMaxLength) + " elements");
            }
            if (array.kind == TypedArraySource::Kind::List) {
                // The nested call uses up its own closing bracket, so the next "]" seen by this
                // loop closes this list.
                array.elements.push_back(parse(depth + 1));
            } else {
                array.values.push_back(value(array.kind));
            }
        }
        return array;
    }

    int32_t value(TypedArraySource::Kind kind) {
        const Token t = next("a value");
        // Indexed by Kind, so the rows must keep the order of the enum. List has no row; parse
        // calls this for the number kinds only.
        static const Limits kLimits[] = {{"a byte", 8}, {"a short", 16}, {"an int", 32}};
        const Limits& limits = kLimits[int(kind)];
        int64_t v = 0;
        bool hex = false;
        if (!parseInteger(t.text, v, hex)) {
            throwAt(m_file, t.line, "\"" + std::string(t.text) + "\" is not a number");
        }
        // For a byte this gives -128 to 127. The shift is done in 64 bits because 1 << 31 would
        // not fit a 32-bit int.
        const int64_t min = -(int64_t(1) << (limits.bits - 1));
        const int64_t max = (int64_t(1) << (limits.bits - 1)) - 1;
        // Hexadecimal gives the element's bit pattern.
        if (hex && v > max && v < (int64_t(1) << limits.bits)) v -= int64_t(1) << limits.bits;
        // In a bytes array 0xFF is 255 and has become 255 - 256 = -1 by now, while decimal 255 is
        // unchanged and fails. 0x100 needs a ninth bit, was not folded and fails too.
        if (v < min || v > max) {
            throwAt(m_file, t.line, "value " + std::string(t.text) + " does not fit " + limits.name + " (" +
                                        std::to_string(min) + " to " + std::to_string(max) + ")");
        }
        return int32_t(v);
    }

    // Running out of tokens is an error at the last token's line; "what" completes the message.
    Token next(const char* what) {
        if (m_pos == m_tokens.size()) {
            throwAt(m_file, m_tokens.empty() ? 1 : m_tokens.back().line, std::string("the file ends where ") + what +
                                                                             " should follow");
        }
        return m_tokens[m_pos++];
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    const std::string& m_file;
};

// Both bounds are included. An empty array fits everything and so gets the narrowest width.
bool fits(const std::vector<int32_t>& values, int32_t min, int32_t max) {
    for (int32_t v : values) {
        if (v < min || v > max) return false;
    }
    return true;
}

void write(const TypedArraySource& array, LittleEndianWriter& out) {
    const bool list = array.kind == TypedArraySource::Kind::List;
    const size_t n = list ? array.elements.size() : array.values.size();
    int kind = pf::kKindBytes;
    int width = 0;  // stored bytes per element: 1, 2 or 4
    // The kind is kept while the width shrinks: ints [1 300] is stored as kind ints with two bytes
    // per element, since 300 is over 127 but within 32767.
    switch (array.kind) {
        case TypedArraySource::Kind::Bytes: width = 1; break;
        case TypedArraySource::Kind::Shorts:
            kind = pf::kKindShorts;
            width = fits(array.values, -128, 127) ? 1 : 2;
            break;
        case TypedArraySource::Kind::Ints:
            kind = pf::kKindInts;
            width = fits(array.values, -128, 127) ? 1 : fits(array.values, -32768, 32767) ? 2 : 4;
            break;
        // The width stays 0 here, which gives a width field of 0; each element carries its own
        // header.
        case TypedArraySource::Kind::List: kind = pf::kKindList; break;
    }
    // The header's width field: 0 for one byte, 1 for two, 2 for four.
    const int widthField = width == 4 ? 2 : width == 2 ? 1 : 0;
    const bool wide = n > size_t(pf::kMaxShortLength);
    out.u8(uint8_t(kind | (wide ? pf::kWideLength : 0) | (widthField << pf::kWidthShift)));
    if (wide) out.u16(uint16_t(n));
    else out.u8(uint8_t(n));
    if (list) {
        for (const TypedArraySource& element : array.elements) write(element, out);
        return;
    }
    for (int32_t v : array.values) {
        // The casts keep the low bits, so -3 in one byte is 0xFD. Nothing is lost because the
        // width was chosen from the values.
        if (width == 1) out.u8(uint8_t(v));
        else if (width == 2) out.u16(uint16_t(v));
        else out.u32(uint32_t(v));
    }
}

}  // namespace

TypedArraySource parseTypedArray(std::string_view text, const std::string& file) {
    // The tokens view the caller's text, which lives until this returns; the result holds numbers
    // only and no views.
    return Parser(tokenize(text), file).parseTop();
}

std::vector<uint8_t> writeTypedArray(const TypedArraySource& array) {
    LittleEndianWriter out;
    write(array, out);
    return out.take();
}

// The line stays 0, as there is no source text. The writer still narrows such an array when its
// values allow it.
TypedArraySource intArray(std::vector<int32_t> values) {
    TypedArraySource array;
    array.kind = TypedArraySource::Kind::Ints;
    array.values = std::move(values);
    return array;
}

}  // namespace databuild
