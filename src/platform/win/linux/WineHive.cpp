/*
 * Reads the values of one key from a Wine registry hive, a text file with a section for each key.
 * ReadHiveKey loads the file and ParseHiveKey walks its lines once: section headers go to
 * MatchKey, value lines of the wanted key to ParseValue, and both decode escapes through
 * DecodeChar. The positions passed by reference move forward as text is consumed, so each step
 * starts where the last one stopped. A malformed value line is dropped without failing the key.
 * The values come back without duplicates and sorted by name.
 */
#include "platform/win/linux/WineHive.h"

#include "platform/win/Text.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

namespace win {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// Gives -1 for anything but a hex digit, so a result of at least 0 also serves as the test for
// one.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

enum class Decoded { Char, End, Broken };

// Decodes one character of an escaped text as Wine writes key names (ending in ']') and
// strings (ending in '"'): Char with `out` set, End at the unescaped end character (pos
// moves past it), Broken when the line ends first.
Decoded DecodeChar(std::string_view line, std::size_t& pos, char end, wchar_t& out) {
    if (pos >= line.size()) {
        return Decoded::Broken;
    }
    char c = line[pos];
    if (c == end) {
        ++pos;
        return Decoded::End;
    }
    if (c != '\\') {
        auto lead = static_cast<unsigned char>(c);
        if (lead < 0x80) {
            out = static_cast<wchar_t>(lead);
            ++pos;
            return Decoded::Char;
        }
        // The lead byte tells the length of the UTF-8 sequence: 0xC3 masked with 0xE0 is 0xC0, so
        // 2 bytes. If these don't decode to exactly one character, only one byte is consumed and
        // decoding resumes at the next.
        std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        std::wstring decoded = Utf8ToWide(line.substr(pos, length));
        out = decoded[0];
        pos += decoded.size() == 1 ? length : 1;
        return Decoded::Char;
    }
    // A backslash as the last character of the line escapes nothing, so the text is broken.
    if (++pos >= line.size()) {
        return Decoded::Broken;
    }
    c = line[pos++];
    switch (c) {
    case 'a':
        out = L'\a';
        break;
    case 'b':
        out = L'\b';
        break;
    case 'e':
        out = L'\x1b';
        break;
    case 'f':
        out = L'\f';
        break;
    case 'n':
        out = L'\n';
        break;
    case 'r':
        out = L'\r';
        break;
    case 't':
        out = L'\t';
        break;
    case 'v':
        out = L'\v';
        break;
    case 'x': {
        // At most four digits belong to the escape: \x20acb gives U+20AC and leaves the b as the
        // next character. Without any digit the escape stands for the letter x.
        unsigned value = 0;
        int digits = 0;
        while (digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0) {
            value = value * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
            ++digits;
        }
        out = digits > 0 ? static_cast<wchar_t>(value) : L'x';
        break;
    }
    default:
        if (c >= '0' && c <= '7') {
            // One to three octal digits: \101 is 1 * 64 + 0 * 8 + 1 = 65, the letter A.
            unsigned value = static_cast<unsigned>(c - '0');
            for (int k = 0; k < 2 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                 ++k) {
                value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
            }
            out = static_cast<wchar_t>(value);
        } else {
            // Any other escaped character stands for itself, which is how a backslash, a quote or
            // a closing bracket gets into a text.
            out = static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
        break;
    }
    return Decoded::Char;
}

// Reads an escaped text up to its unescaped end character; nothing when the end is missing.
std::optional<std::wstring> ParseEscaped(std::string_view line, std::size_t& pos, char end) {
    std::wstring out;
    wchar_t c = 0;
    for (;;) {
        switch (DecodeChar(line, pos, end, c)) {
        case Decoded::Char:
            out.push_back(c);
            break;
        case Decoded::End:
            return out;
        case Decoded::Broken:
            return std::nullopt;
        }
    }
}

// Below means that the header names a key under the wanted one. It proves that the wanted key
// exists even when the hive has no section for it, but its values belong to the other key.
enum class KeyMatch { Other, Same, Below };

// Compares a section header "[name] time" with the wanted key (folded, without leading and
// trailing backslashes) while decoding it, so that the many other keys of a hive cost little.
KeyMatch MatchKey(std::string_view line, std::wstring_view wanted) {
    // Starts behind the opening bracket.
    std::size_t pos = 1;
    wchar_t c = 0;
    Decoded decoded = Decoded::Char;
    // Leading backslashes are skipped as they were for the wanted key. Afterwards `c` already
    // holds the first character to compare.
    while ((decoded = DecodeChar(line, pos, ']', c)) == Decoded::Char && c == L'\\') {
    }
    std::size_t matched = 0;
    for (; decoded == Decoded::Char && matched < wanted.size();
         decoded = DecodeChar(line, pos, ']', c)) {
        // The direct comparison comes first because it spares the call to FoldCase for characters
        // that are already folded.
        if (c != wanted[matched] && FoldCase(c) != wanted[matched]) {
            return KeyMatch::Other;
        }
        ++matched;
    }
    // A header that ends early, such as Software for the wanted Software\Foo, names a different
    // key.
    if (decoded == Decoded::Broken || matched < wanted.size()) {
        return KeyMatch::Other;
    }
    if (decoded == Decoded::End) {
        return KeyMatch::Same;
    }
    // More follows the wanted name: a separator and more names make a key below it.
    if (c != L'\\' && !wanted.empty()) {
        // With Foo wanted, Foobar stops here at the b. An empty wanted name is the root of the
        // hive, where any first character starts a key below it.
        return KeyMatch::Other;
    }
    // Backslashes alone don't make a deeper key: Foo followed only by separators is still Same.
    // The rest is decoded to the end because a header without its closing bracket doesn't count.
    bool below = c != L'\\';
    while ((decoded = DecodeChar(line, pos, ']', c)) == Decoded::Char) {
        below = below || c != L'\\';
    }
    if (decoded == Decoded::Broken) {
        return KeyMatch::Other;
    }
    return below ? KeyMatch::Below : KeyMatch::Same;
}

// Registry strings are stored as little-endian UTF-16 with a closing NUL: "A" becomes the bytes 41
// 00 00 00.
std::vector<BYTE> StringData(const std::wstring& text) {
    std::u16string units = WideToUtf16(text);
    std::vector<BYTE> data;
    data.reserve((units.size() + 1) * 2);
    for (char16_t u : units) {
        data.push_back(static_cast<BYTE>(u & 0xFF));
        data.push_back(static_cast<BYTE>(u >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Reads hex digits of a type number such as the 7 of "str(7):".
std::optional<DWORD> ParseTypeNumber(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '(') {
        return std::nullopt;
    }
    ++pos;
    DWORD value = 0;
    std::size_t start = pos;
    while (pos < text.size() && HexDigit(text[pos]) >= 0) {
        value = value * 16 + static_cast<DWORD>(HexDigit(text[pos++]));
    }
    // At least one digit and both closing characters are required. For "(7):" the position moves
    // from 0 to 4, right behind the colon.
    if (pos == start || pos + 1 >= text.size() || text[pos] != ')' || text[pos + 1] != ':') {
        return std::nullopt;
    }
    pos += 2;
    return value;
}

// Separators are optional and may repeat, so "01,02," gives two bytes. A byte needs both of its
// digits: "1,2" makes the whole text invalid.
std::optional<std::vector<BYTE>> ParseHexBytes(std::string_view text) {
    std::vector<BYTE> data;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') {
            ++pos;
            continue;
        }
        if (pos + 1 >= text.size() || HexDigit(c) < 0 || HexDigit(text[pos + 1]) < 0) {
            return std::nullopt;
        }
        data.push_back(static_cast<BYTE>(HexDigit(c) * 16 + HexDigit(text[pos + 1])));
        pos += 2;
    }
    return data;
}

// One value line (hex lines already joined with their continuations).
std::optional<RegistryValue> ParseValue(std::string_view line) {
    RegistryValue value;
    std::size_t pos = 0;
    // The @ marks the key's default value, whose name stays empty.
    if (line.starts_with('@')) {
        pos = 1;
    } else if (line.starts_with('"')) {
        pos = 1;
        std::optional<std::wstring> name = ParseEscaped(line, pos, '"');
        if (!name) {
            return std::nullopt;
        }
        value.name = std::move(*name);
    } else {
        return std::nullopt;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    std::string_view data = line.substr(pos + 1);
    std::size_t at = 0;
    // Expects `at` on the opening quote and fills the shared `value`. Text behind the closing
    // quote is ignored.
    auto takeString = [&](DWORD type) -> std::optional<RegistryValue> {
        if (at >= data.size() || data[at] != '"') {
            return std::nullopt;
        }
        ++at;
        std::optional<std::wstring> text = ParseEscaped(data, at, '"');
        if (!text) {
            return std::nullopt;
        }
        value.type = type;
        value.data = StringData(*text);
        return value;
    };
    if (data.starts_with('"')) {
        return takeString(REG_SZ);
    }
    // A string with its own type, as in str(2):"text"; the number is taken over as the type
    // without a check.
    if (data.starts_with("str")) {
        at = 3;
        std::optional<DWORD> type = ParseTypeNumber(data, at);
        return type ? takeString(*type) : std::nullopt;
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) {
            digits.remove_suffix(1);
        }
        // Exactly eight digits are accepted, so the number fits its 32 bits.
        if (digits.size() != 8 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; })) {
            return std::nullopt;
        }
        DWORD number = 0;
        for (char c : digits) {
            number = number * 16 + static_cast<DWORD>(HexDigit(c));
        }
        value.type = REG_DWORD;
        // Lowest byte first, as Windows stores it: 0000012c becomes 2c 01 00 00.
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                      static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        return value;
    }
    if (data.starts_with("hex")) {
        at = 3;
        // Plain "hex:" is binary data; "hex(7):" names its type in the parentheses.
        DWORD type = REG_BINARY;
        if (data.substr(at).starts_with(':')) {
            ++at;
        } else if (std::optional<DWORD> number = ParseTypeNumber(data, at)) {
            type = *number;
        } else {
            return std::nullopt;
        }
        std::optional<std::vector<BYTE>> bytes = ParseHexBytes(data.substr(at));
        if (!bytes) {
            return std::nullopt;
        }
        value.type = type;
        value.data = std::move(*bytes);
        return value;
    }
    return std::nullopt;
}

std::wstring TrimBackslashes(std::wstring_view key) {
    while (!key.empty() && key.front() == L'\\') {
        key.remove_prefix(1);
    }
    while (!key.empty() && key.back() == L'\\') {
        key.remove_suffix(1);
    }
    return std::wstring(key);
}

// After a last line without a line feed, `pos` is one past the end of the text, where substr would
// throw. Check pos < text.size() before each further call.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
        end = text.size();
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

// Nothing is returned for a wrong header line or an unknown key; a key that exists without values
// gives an empty vector.
std::optional<std::vector<RegistryValue>> ParseHiveKey(std::string_view hive,
                                                       std::wstring_view keyPath) {
    std::size_t pos = 0;
    if (NextLine(hive, pos) != kHeader) {
        return std::nullopt;
    }
    // Folded once here, since MatchKey folds only the header's side.
    std::wstring wanted = FoldCase(TrimBackslashes(keyPath));
    bool exists = false;
    bool inKey = false;
    std::vector<RegistryValue> values;
    std::unordered_set<std::wstring> names; // folded names of `values`
    while (pos < hive.size()) {
        std::string_view line = NextLine(hive, pos);
        if (line.starts_with('[')) {
            KeyMatch match = MatchKey(line, wanted);
            inKey = match == KeyMatch::Same;
            // The walk goes on after a match, so should the key have a second section, its values
            // are added to those of the first.
            exists = exists || match != KeyMatch::Other;
            continue;
        }
        if (!inKey || !(line.starts_with('"') || line.starts_with('@'))) {
            continue;
        }
        // Lives outside the block below because `line` becomes a view into it and is still read by
        // ParseValue.
        std::string joined;
        if (line.ends_with('\\')) {
            // hex data continues on the next lines, each but the last ending in a backslash
            joined = line;
            while (!joined.empty() && joined.back() == '\\' && pos < hive.size()) {
                joined.pop_back();
                std::string_view more = NextLine(hive, pos);
                // A blank line has no first character to find; the minimum turns that result into
                // the line's size, and nothing is added.
                joined += more.substr(std::min(more.find_first_not_of(" \t"), more.size()));
            }
            line = joined;
        }
        if (std::optional<RegistryValue> value = ParseValue(line)) {
            // The first of two values whose names differ only in case wins.
            if (names.insert(FoldCase(value->name)).second) {
                values.push_back(std::move(*value));
            }
        }
    }
    if (!exists) {
        return std::nullopt;
    }
    // Sorts pairs of name and index, so the values themselves move only once. Lower case matters
    // for the order: an underscore (5F) comes before a (61) but would come after A (41).
    std::vector<std::pair<std::wstring, std::size_t>> order;
    for (std::size_t i = 0; i < values.size(); ++i) {
        order.emplace_back(LowerCase(values[i].name), i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return CompareUtf16(a.first, b.first) < 0;
    });
    std::vector<RegistryValue> sorted;
    sorted.reserve(values.size());
    for (const auto& entry : order) {
        sorted.push_back(std::move(values[entry.second]));
    }
    return sorted;
}

std::optional<std::vector<RegistryValue>> ReadHiveKey(const std::string& hivePath,
                                                      std::wstring_view keyPath) {
    // Opened at its end, so that tellg gives the size. Binary mode keeps positions and byte counts
    // equal.
    std::ifstream file(hivePath, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Keeps only what was really read, should the file have become shorter since its size was
    // taken.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ParseHiveKey(text, keyPath);
}

} // namespace win
