/*
 * Turns a capture file into PDF content-stream text. RenderCaptureFile reads the whole file, and
 * render_capture feeds it line by line to Renderer. A line starting with '-' lifts the pen, '#'
 * lines add a timestamp, an annotation or a text colour, and point lines draw a stroke from the
 * previous point. Renderer fixes its scale and colours at the first drawable point and writes each
 * step through RecordWriter, which cuts the output at the first record that does not fit the
 * buffer.
 */
#include "capture_render.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace morvane::pdf {

namespace {

constexpr std::size_t kMaxLine = 1023;

// Writes whole records into a fixed buffer, never past its end, leaving room
// for the NUL. Once a record does not fit, the output is cut there.
class RecordWriter {
  public:
    RecordWriter(char *buffer, std::size_t capacity) : buf_(buffer), cap_(capacity) {}
    bool empty() const { return pos_ == 0; }
    void append(const std::string &record) { insert(pos_, record); }
    void prepend(const std::string &record) { insert(0, record); }

  private:
    void insert(std::size_t at, const std::string &record) {
        // At least one byte always stays free for the NUL: with cap_ 10 and pos_ 6 a 3-byte record
        // fits (3 < 4), but a 4-byte one does not. After the first miss every later record is
        // dropped too, so the output never has gaps.
        if (full_ || record.size() >= cap_ - pos_) {
            full_ = true;
            return;
        }
        // Shifts what follows at to make room; for append, at equals pos_ and nothing moves.
        std::memmove(buf_ + at + record.size(), buf_ + at, pos_ - at);
        std::memcpy(buf_ + at, record.data(), record.size());
        pos_ += record.size();
    }
    char *buf_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    bool full_ = false;
};

// "%1.4f": four decimals and a full stop whatever the locale.
void put_real(std::string &out, double value) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (ec != std::errc() || !std::isfinite(value)) {
        out += "0.0000";  // not reached: every value written is finite and in range
        return;
    }
    out.append(buf, end);
}

void put_uint(std::string &out, std::uint32_t value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// rg sets the fill colour and RG the stroke colour, each from three reals.
void put_colour(std::string &out, double r, double g, double b, const char *op) {
    put_real(out, r);
    out += ' ';
    put_real(out, g);
    out += ' ';
    put_real(out, b);
    out += op;
}

// A PDF literal string body: backslash and parentheses escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// An unsigned decimal within 32 bits, blanks before it allowed.
std::optional<std::uint32_t> read_uint(std::string_view &s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    if (i == s.size() || s[i] < '0' || s[i] > '9') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value);
    if (ec != std::errc()) {
        return std::nullopt;
    }
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return value;
}

bool read_comma(std::string_view &s) {
    if (s.empty() || s[0] != ',') {
        return false;
    }
    s.remove_prefix(1);
    return true;
}

// A finite single-precision real, blanks before it allowed.
std::optional<float> read_real(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    if (i < s.size() && s[i] == '+') {
        ++i;
    }
    float value = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// As Renderer uses it: 1 and 2 are the point, divided by 65535 when drawn; 4 to 6 are the stroke
// colour and 8 to 10 the fill colour. A zero in 12 asks for a filled background, and 13 and 14 are
// the extents used for scaling; 3, 7 and 11 are read but unused.
struct PointLine {
    std::uint32_t field[15];  // 1-based use: field[1] .. field[14]
    float pen_width;
};

// Fourteen unsigned numbers, each followed by a comma, then the pen width; any gap rejects the
// whole line.
std::optional<PointLine> read_point_line(std::string_view s) {
    PointLine p{};
    for (int f = 1; f <= 14; ++f) {
        auto v = read_uint(s);
        if (!v || !read_comma(s)) {
            return std::nullopt;
        }
        p.field[f] = *v;
    }
    auto w = read_real(s);
    if (!w) {
        return std::nullopt;
    }
    p.pen_width = *w;
    return p;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

class Renderer {
  public:
    Renderer(char *buffer, std::size_t capacity, std::uint32_t w, std::uint32_t h)
        : out_(buffer, capacity), width_(w), height_(h), available_(h) {}

    // A line that is none of empty, '-', '#' or a valid point line is ignored.
    void line(std::string_view s) {
        if (s.empty()) {
            return;
        }
        if (s[0] == '-') {
            pen_up_ = true;
        } else if (s[0] == '#') {
            text_line(s);
        } else if (auto p = read_point_line(s)) {
            point(*p);
        }
    }

    // Only when no point ever started drawing: white fill, black stroke and round line caps (1 J),
    // appended after any text.
    void finish() {
        if (started_) {
            return;
        }
        std::string r;
        put_colour(r, 1, 1, 1, " rg\n");
        put_colour(r, 0, 0, 0, " RG\n");
        r += "1 J\n";
        out_.append(r);
    }

  private:
    void text_block(std::uint32_t baseline, std::string_view text) {
        std::string r = "BT\n/F1 6 Tf\n1 0 0 1 0 ";
        put_uint(r, baseline);
        r += " Tm\n";
        put_colour(r, text_r_, text_g_, text_b_, " rg\n");
        r += '(';
        r += escaped(text);
        r += ")Tj\nET\n";
        out_.append(r);
        text_written_ = true;
    }

    // Each text line shrinks the height left for the drawing, but only before the first point,
    // since start_drawing fixes the scale: with height 100, a timestamp and an annotation leave
    // 88. A colour applies only when all three numbers parse, so "#TextColor:,255,0,128" gives 1,
    // 0 and 0.5020.
    void text_line(std::string_view s) {
        if (s.size() > 12 && starts_with(s, "#Timestamp: ")) {
            text_block(0, s.substr(12));
            available_ -= 4;  // wraps below 0 on purpose: then the width alone sets the scale
        } else if (s.size() > 13 && starts_with(s, "#Annotation: ")) {
            text_block(out_.empty() ? 2 : 6, s.substr(13));
            available_ -= 8;
        } else if (s.size() > 12 && starts_with(s, "#TextColor:,")) {
            std::string_view rest = s.substr(12);
            auto r = read_uint(rest);
            auto g = r && read_comma(rest) ? read_uint(rest) : std::nullopt;
            auto b = g && read_comma(rest) ? read_uint(rest) : std::nullopt;
            if (b) {
                text_r_ = *r / 255.0;
                text_g_ = *g / 255.0;
                text_b_ = *b / 255.0;
            }
        }
    }

    void start_drawing(const PointLine &p) {
        // The scale is the smaller of the two fits: width 200, height left 92 and extents 1000 by
        // 400 give 0.2 and 0.23, so 0.2. A wrapped available_ makes sy huge, which leaves sx.
        double sx = static_cast<double>(width_) / p.field[13];
        double sy = static_cast<double>(available_) / p.field[14];
        scale_ = sy > sx ? sx : sy;
        std::string r;
        put_colour(r, p.field[8] / 255.0, p.field[9] / 255.0, p.field[10] / 255.0, " rg\n");
        put_colour(r, p.field[4] / 255.0, p.field[5] / 255.0, p.field[6] / 255.0, " RG\n");
        // A zero in field 12 paints the whole box in the fill colour first.
        bool fill = p.field[12] == 0;
        if (fill) {
            r += "0 0 ";
            put_uint(r, width_);
            r += ' ';
            put_uint(r, height_);
            r += " re\nF\n";
        }
        r += "1 J\n";
        // A filled background goes under the text lines already written.
        if (fill && text_written_) {
            out_.prepend(r);
        } else {
            out_.append(r);
        }
        started_ = true;
    }

    void put_point(std::string &r, std::uint32_t px, std::uint32_t py, const PointLine &p,
                   const char *op) {
        // x and y run over the extents times the scale, with y flipped so that 0 is the top: px
        // 65535, extent 1000 and scale 0.2 give x 200, and py 0 gives y equal to the height.
        double x = px / 65535.0 * p.field[13] * scale_;
        double y = height_ - py / 65535.0 * p.field[14] * scale_;
        put_real(r, x);
        r += ' ';
        put_real(r, y);
        r += op;
    }

    void point(const PointLine &p) {
        if (p.field[13] == 0 || p.field[14] == 0) {
            return;  // no scale can be had from it
        }
        if (!started_) {
            start_drawing(p);
        }
        // The first point, and the first after a '-' line, only sets the start; every later point
        // strokes a segment from the previous one with its own pen width and extents.
        if (pen_up_) {
            pen_up_ = false;
        } else {
            std::string r;
            put_real(r, p.pen_width);
            r += " w\n";
            put_point(r, prev_x_, prev_y_, p, " m\n");
            put_point(r, p.field[1], p.field[2], p, " l\n");
            r += "S\n";
            out_.append(r);
        }
        prev_x_ = p.field[1];
        prev_y_ = p.field[2];
    }

    RecordWriter out_;
    std::uint32_t width_, height_;
    std::uint32_t available_;
    double text_r_ = 0, text_g_ = 0, text_b_ = 0;
    double scale_ = 1.0;
    bool pen_up_ = true;
    bool started_ = false;
    bool text_written_ = false;
    std::uint32_t prev_x_ = 0, prev_y_ = 0;
};

}  // namespace

std::unique_ptr<char[]> render_capture(std::string_view bytes, std::uint32_t width,
                                       std::uint32_t height, std::size_t capacity) {
    if (capacity == 0) {
        return nullptr;
    }
    // The () zero-fills the buffer, which together with RecordWriter's spare byte leaves the text
    // NUL-terminated; a failed allocation gives null.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]());
    if (!buffer) {
        return nullptr;
    }
    Renderer renderer(buffer.get(), capacity, width, height);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        // Each line handed on still ends with its '\n' when it had one.
        std::string_view line = bytes.substr(at, next - at);
        // A line as the C runtime would hand it over: up to a NUL, at most
        // 1023 characters; the rest of a longer line is dropped.
        line = line.substr(0, std::min(line.find('\0'), kMaxLine));
        renderer.line(line);
        at = next;
    }
    renderer.finish();
    return buffer;
}

std::unique_ptr<char[]> RenderCaptureFile(const char *path, std::uint32_t width,
                                          std::uint32_t height) {
    // A null path, an unopenable file, an oversized file, an allocation failure and a read error
    // all give null.
    if (path == nullptr) {
        return nullptr;
    }
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        return nullptr;
    }
    std::vector<char> bytes;
    char chunk[65536];
    bool ok = true;
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before appending, so the copy never grows past kMaxCaptureFile; a longer file
        // renders nothing.
        if (bytes.size() + n > kMaxCaptureFile) {
            ok = false;
            break;
        }
        try {
            bytes.insert(bytes.end(), chunk, chunk + n);
        } catch (const std::bad_alloc &) {
            ok = false;
            break;
        }
    }
    // A folder opens on POSIX but reads with an error.
    ok = ok && std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) {
        return nullptr;
    }
    // The output buffer is the file's size plus kRenderSpare bytes; RecordWriter cuts any text
    // beyond that.
    return render_capture(std::string_view(bytes.data(), bytes.size()), width, height,
                          bytes.size() + kRenderSpare);
}

}  // namespace morvane::pdf
