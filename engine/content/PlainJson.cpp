/*
 * Parses JSON text in one forward pass and gives up at the first thing it does not accept, without
 * saying why. ReadPlainJson runs a Reader over the text; Document reads one value, and Value picks
 * a method by the next character, with Object and Array calling back into Value for their
 * contents. All methods share the cursor p_, which only moves forward, so after a false return the
 * Reader cannot be resumed. Results are written into the caller's json as they are read.
 */
#include "engine/content/PlainJson.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine::content_detail {
namespace {

using nlohmann::json;

// Bounds the recursion through Value, Object and Array, and so the stack used. The outermost
// container has depth 1, so 256 nested arrays are read and a 257th is declined.
constexpr int kMaxDepth = 256;

// Recursive descent over the text; every method returns false at the first thing it does not take,
// and the caller gives up. Values are built as nlohmann's DOM parser builds them.
class Reader {
public:
    // Keeps only pointers into the text, which must outlive the Reader and need not end in a null
    // byte.
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The cursor must end exactly at the end of the text: "1 2" reads the 1, then fails because
    // the 2 is left over.
    bool Document(json& out) {
        Space();
        if (!Value(out, 0)) return false;
        Space();
        return p_ == end_;
    }

private:
    void Space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool Take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    // False when there was no digit at all, which is how Number turns down "1." and "1e".
    bool Digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    // Expects the cursor on the value's first character, so callers skip whitespace first.
    // Characters that start nothing known, such as a stray ']', end up in Number, which declines
    // them.
    bool Value(json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return Object(out, depth + 1);
            case '[': return Array(out, depth + 1);
            case '"': {
                std::string text;
                if (!String(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': return Literal("true", json(true), out);
            case 'f': return Literal("false", json(false), out);
            case 'n': return Literal("null", json(nullptr), out);
            default: return Number(out);
        }
    }

    // The length is compared first so the view never reaches past the end. "truex" passes here,
    // but the left-over x then fails in the caller, which wants a comma, a closing bracket or the
    // end.
    bool Literal(std::string_view word, json value, json& out) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        out = std::move(value);
        return true;
    }

    bool Object(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        Space();
        if (Take('}')) return true;
        for (;;) {
            std::string key;
            if (p_ == end_ || *p_ != '"' || !String(key)) return false;
            Space();
            if (!Take(':')) return false;
            Space();
            // A repeated key is the full parser's to report.
            const auto [member, inserted] = members.emplace(std::move(key), nullptr);
            // The value is read straight into the stored member, so a finished subtree is not
            // moved again on its way up.
            if (!inserted || !Value(member->second, depth)) return false;
            Space();
            if (Take('}')) return true;
            if (!Take(',')) return false;
            // After a comma the loop goes back to demanding a quote, so a trailing comma as in
            // {"a":1,} is declined.
            Space();
        }
    }

    bool Array(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        Space();
        if (Take(']')) return true;
        for (;;) {
            // The element is added before it is read so that it is built in place. The reference
            // from back() stays good because the nested call adds only to containers inside that
            // element.
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            Space();
            if (Take(']')) return true;
            if (!Take(',')) return false;
            Space();
        }
    }

    // Well-formed UTF-8 and every escape; a control byte or a lone surrogate declines.
    bool String(std::string& out) {
        ++p_;
        // Start of the bytes not yet copied. They are appended in one piece at an escape or the
        // closing quote: ab\ncd appends "ab", a newline, then "cd".
        const char* run = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!Utf8()) return false;
                continue;
            }
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (!Escaped(out)) return false;
                    break;
                default: return false;
            }
            run = ++p_;
        }
        return false;
    }

    // Four hex digits after "\u" (p_ on the 'u'), or -1; leaves p_ on the last digit.
    int Hex4() {
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            if (++p_ == end_) return -1;
            const char c = *p_;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    // A \u escape (a surrogate pair as one), written as UTF-8 as the parser writes it.
    bool Escaped(std::string& out) {
        int code = Hex4();
        if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The cursor is on the last digit of the first half, so reading p_[1] and p_[2] takes
            // three bytes. Moving by 2 then puts it on the second 'u', where Hex4 expects it.
            if (end_ - p_ < 3 || p_[1] != '\\' || p_[2] != 'u') return false;
            p_ += 2;
            const int low = Hex4();
            // Also catches the -1 that Hex4 returns for bad digits.
            if (low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        const auto byte = [&](int b) { out += static_cast<char>(b); };
        // The lead byte holds the top bits and each following byte six more: 0xE9 becomes 0xC0 | 3
        // and 0x80 | 0x29, the bytes C3 A9.
        if (code < 0x80) {
            byte(code);
        } else if (code < 0x800) {
            byte(0xC0 | (code >> 6));
            byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            byte(0xE0 | (code >> 12));
            byte(0x80 | ((code >> 6) & 0x3F));
            byte(0x80 | (code & 0x3F));
        } else {
            byte(0xF0 | (code >> 18));
            byte(0x80 | ((code >> 12) & 0x3F));
            byte(0x80 | ((code >> 6) & 0x3F));
            byte(0x80 | (code & 0x3F));
        }
        return true;
    }

    // One multi-byte character of well-formed UTF-8 (no overlong forms, no surrogates, at most
    // U+10FFFF), the bytes the parser accepts.
    bool Utf8() {
        const auto lead = static_cast<unsigned char>(*p_);
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
        // Leads C0 and C1 could only begin overlong forms, so the range starts at C2. The narrowed
        // bounds below rule out overlong forms after E0 and F0, surrogates after ED, and values
        // above U+10FFFF after F4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        ++p_;
        for (int i = 0; i < more; ++i, ++p_) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c < (i == 0 ? low : 0x80) || c > (i == 0 ? high : 0xBF)) return false;
        }
        return true;
    }

    // The JSON number grammar, then the conversions nlohmann's lexer makes: unsigned, then signed
    // integers, falling back to a double when the integer does not fit.
    bool Number(json& out) {
        const char* start = p_;
        const bool negative = Take('-');
        bool integer = true;
        // A leading zero must stand alone: for "012" only the 0 is taken, and the caller then
        // fails on the 1.
        if (!Take('0')) {
            if (p_ == end_ || *p_ < '1' || *p_ > '9') return false;
            Digits();
        }
        if (Take('.')) {
            integer = false;
            if (!Digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            integer = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!Digits()) return false;
        }
        // The strto functions need a terminated string, which the text may not be, so the number
        // is copied. At most 63 characters fit; longer numbers are declined, not cut short.
        char token[64];
        const auto length = static_cast<std::size_t>(p_ - start);
        if (length >= sizeof token) return false;
        std::memcpy(token, start, length);
        token[length] = '\0';
        // As the lexer does: the C library reads the decimal point of the current locale.
        const std::lconv* locale = std::localeconv();
        const char point = locale && locale->decimal_point ? *locale->decimal_point : '.';
        if (point != '.')
            if (char* dot = std::strchr(token, '.')) *dot = point;
        char* end = nullptr;
        // The conversions set errno on overflow but do not clear it on success, so a stale value
        // would turn an integer that fits into a double.
        errno = 0;
        if (integer && !negative) {
            const auto x = std::strtoull(token, &end, 10);
            // 18446744073709551615 still fits 64 bits and stays an integer; one more sets errno
            // and falls through to strtod.
            if (errno == 0) {
                out = static_cast<json::number_unsigned_t>(x);
                return true;
            }
        } else if (integer) {
            const auto x = std::strtoll(token, &end, 10);
            if (errno == 0) {
                out = static_cast<json::number_integer_t>(x);
                return true;
            }
        }
        const double d = std::strtod(token, &end);
        if (!std::isfinite(d)) return false;  // "too large" is the full parser's to report
        out = d;
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

bool ReadPlainJson(std::string_view text, nlohmann::json& out) {
    // Document fills its target while reading, so a local takes the partial result when it fails
    // halfway.
    json value;
    if (!Reader(text).Document(value)) return false;
    out = std::move(value);
    return true;
}

}  // namespace Engine::content_detail
