/*
 * Writes bitmaps as 8-bit RGB PNG images through libpng, each pixel enlarged to a scale-by-scale
 * square. The stream form builds the scaled pixel buffer and its row pointers, then hands them to
 * write_rows, whose setjmp catches libpng's error long-jumps. The path form opens the file, calls
 * the stream form and checks the close; save_png_if_requested picks the folder from the
 * environment.
 */
#include "support/png_writer.h"

#include <errno.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/written_stream.h"

namespace morvane_test {

namespace {

// Owns the libpng write and info structures.
class PngWriter {
  public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
    }
    // The info pointer is passed only when an info structure was made.
    ~PngWriter() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    bool ok() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The libpng calls that may long-jump on an error, kept free of objects with
// destructors.
bool write_rows(png_structp png, png_infop info, std::FILE *file, png_uint_32 width,
                png_uint_32 height, png_bytepp rows) {
    // setjmp answers nonzero when libpng jumps back after an error, so the function answers false;
    // no destructor sits across that jump.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const morvane_bitmap &bmp, std::FILE *file, int scale) {
    // A scale below 1 is treated as 1.
    if (scale < 1) {
        scale = 1;
    }
    if (bmp.width <= 0 || bmp.height <= 0) {
        return false;
    }
    // For example, a 240 by 160 bitmap at scale 3 gives a 720 by 480 image of 1,036,800 bytes.
    const std::size_t out_w = static_cast<std::size_t>(bmp.width) * scale;
    const std::size_t out_h = static_cast<std::size_t>(bmp.height) * scale;
    std::vector<png_byte> pixels(out_w * out_h * 3);
    for (std::size_t y = 0; y < out_h; ++y) {
        for (std::size_t x = 0; x < out_w; ++x) {
            // Each output pixel takes the source pixel at (x / scale, y / scale); the colour's top
            // three bytes become red, green and blue and the low byte is dropped.
            const morvane_gcolor c =
                morvane_get_pixel(&bmp, static_cast<int>(x / scale), static_cast<int>(y / scale));
            png_byte *p = &pixels[(y * out_w + x) * 3];
            p[0] = static_cast<png_byte>(c >> 24);
            p[1] = static_cast<png_byte>(c >> 16);
            p[2] = static_cast<png_byte>(c >> 8);
        }
    }
    // libpng takes one pointer per row into the contiguous buffer.
    std::vector<png_bytep> rows(out_h);
    for (std::size_t y = 0; y < out_h; ++y) {
        rows[y] = &pixels[y * out_w * 3];
    }
    PngWriter writer;
    // A failed libpng allocation answers false without writing anything.
    return writer.ok() &&
           write_rows(writer.png(), writer.info(), file, static_cast<png_uint_32>(out_w),
                      static_cast<png_uint_32>(out_h), rows.data());
}

bool write_png(const morvane_bitmap &bmp, const std::string &path, int scale) {
    if (bmp.width <= 0 || bmp.height <= 0) {
        return false;
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // Cleared so a failure that sets no system error leaves zero.
    errno = 0;
    const bool written = write_png(bmp, file, scale);
    // A full disk may show only in the flush or the close.
    const int write_error = errno;
    const int close_error = morvane::tools::close_written(file);
    // errno reports the write's failure when the write failed, else the close's.
    errno = written ? close_error : write_error;
    return written && close_error == 0;
}

std::string save_png_if_requested(const morvane_bitmap &bmp, const std::string &name, int scale) {
    const char *folder = std::getenv(kPicturesVariable);
    // An unset or empty variable turns saving off.
    if (folder == nullptr || *folder == '\0') {
        return {};
    }
    const std::string path = std::string(folder) + "/" + name + ".png";
    return write_png(bmp, path, scale) ? path : std::string{};
}

}  // namespace morvane_test
