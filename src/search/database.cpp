// The backend-independent parts of the database layer: errors, field values, table
// definitions and the choice of backend from a location.
#include "quarrymink/database.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "quarrymink/unicode.h"
#include "sql_dialect.h"

namespace quarrymink {

std::u16string DbError::Description() const {
    std::u16string text;
    AppendUtf8(text, what());
    return text;
}

namespace {

[[noreturn]] void ThrowNull() {
    throw DbError(dberr::kInvalidUseOfNull, "Invalid use of Null");
}
[[noreturn]] void ThrowOverflow() {
    throw DbError(dberr::kOverflow, "Overflow");
}

std::int32_t FromWhole(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        ThrowOverflow();
    return static_cast<std::int32_t>(v);
}

// Halves round to even, as the conversion of the DAO engine's host language does.
std::int32_t FromReal(double v) {
    if (!std::isfinite(v)) ThrowOverflow();
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        ThrowOverflow();
    return static_cast<std::int32_t>(r);
}

std::int32_t FromText(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string ascii;
    for (char16_t c : text) {
        if (c >= 0x80) throw DbError(dberr::kTypeMismatch, "Type mismatch");
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view digits = ascii;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const char* const first = digits.data();
    const char* const last = first + digits.size();
    std::int64_t whole = 0;
    auto [end, ec] = std::from_chars(first, last, whole);
    if (ec == std::errc() && end == last && !digits.empty()) return FromWhole(whole);
    if (ec == std::errc::result_out_of_range && end == last) ThrowOverflow();
    double real = 0;
    auto [realEnd, realEc] = std::from_chars(first, last, real);
    if (realEc == std::errc::result_out_of_range) ThrowOverflow();
    if (realEc != std::errc() || realEnd != last || digits.empty())
        throw DbError(dberr::kTypeMismatch, "Type mismatch");
    return FromReal(real);
}

}  // namespace

std::u16string Value::ToText() const {
    if (const auto* text = std::get_if<std::u16string>(&v_)) return *text;
    char buffer[64];
    std::to_chars_result r{};
    if (const auto* whole = std::get_if<std::int64_t>(&v_)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, *whole);
    } else if (const auto* real = std::get_if<double>(&v_)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, *real);
    } else {
        ThrowNull();
    }
    return std::u16string(buffer, r.ptr);
}

std::int32_t Value::ToInt32() const {
    if (const auto* whole = std::get_if<std::int64_t>(&v_)) return FromWhole(*whole);
    if (const auto* real = std::get_if<double>(&v_)) return FromReal(*real);
    if (const auto* text = std::get_if<std::u16string>(&v_)) return FromText(*text);
    ThrowNull();
}

FieldDef& TableDef::CreateField(std::u16string fieldName, FieldDef::Type type, std::int32_t size) {
    FieldDef& field = fields.emplace_back();
    field.name = std::move(fieldName);
    field.type = type;
    field.size = size;
    return field;
}

IndexDef& TableDef::CreateIndex(std::u16string indexName) {
    IndexDef& index = indexes.emplace_back();
    index.name = std::move(indexName);
    return index;
}

namespace {

// A libpq connection string starts with one of its keywords and "=".
bool LooksLikeConninfo(std::string_view location) {
    const std::size_t eq = location.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = location.substr(0, eq);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    for (std::string_view known :
         {"host", "hostaddr", "port", "dbname", "user", "password", "passfile", "service", "connect_timeout",
          "client_encoding", "options", "application_name", "sslmode", "target_session_attrs"}) {
        if (key == known) return true;
    }
    return false;
}

}  // namespace

bool IsPostgresLocation(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://") ||
           LooksLikeConninfo(location);
}

std::unique_ptr<Connection> OpenDatabase(const std::string& location, Access access) {
    if (IsPostgresLocation(location)) return ConnectPostgres(location, access);
    return OpenSqlite(location, access);
}

namespace {

// Replaces text[from, to) by "***" and returns the end of the replacement.
std::size_t Mask(std::string& text, std::size_t from, std::size_t to) {
    text.replace(from, to - from, "***");
    return from + 3;
}

// The end of a conninfo value starting at at: a quoted value up to its closing quote
// (backslash escapes), else up to a blank or, in a URI, an "&".
std::size_t ValueEnd(const std::string& text, std::size_t at) {
    if (at < text.size() && text[at] == '\'') {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '\'')
                return i + 1;
        }
        return text.size();
    }
    std::size_t end = at;
    while (end < text.size() && std::string_view(" \t&#").find(text[end]) == std::string_view::npos) ++end;
    return end;
}

}  // namespace

std::string RedactPassword(std::string_view location) {
    std::string text(location);
    // scheme://user:password@host
    if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t authorityEnd = std::min(text.find_first_of("/?#", start), text.size());
        const std::size_t at = text.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = text.find(':', start);
            if (colon != std::string::npos && colon < at) Mask(text, colon + 1, at);
        }
    }
    // password=... (any case, blanks around "=")
    for (std::size_t i = 0; i + 8 <= text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < 8 && match; ++k)
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + k]))) == "password"[k];
        if (!match) continue;
        std::size_t eq = i + 8;
        while (eq < text.size() && text[eq] == ' ') ++eq;
        if (eq >= text.size() || text[eq] != '=') continue;
        std::size_t value = eq + 1;
        while (value < text.size() && text[value] == ' ') ++value;
        i = Mask(text, value, ValueEnd(text, value));
    }
    return text;
}

}  // namespace quarrymink
