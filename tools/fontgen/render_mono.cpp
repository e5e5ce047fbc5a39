// Renders a monospaced font into fixed cells as glyph text art for
// generate_tables.py. Built on demand by regenerate.sh, not by the project.
//
//   render_mono PPEM CELL_W CELL_H DESCENT OUT.txt FONT [FALLBACK_FONT...] < codepoints
//
// Reads one hexadecimal code point a line from standard input. Each glyph is
// rendered one bit per pixel with the font's hinting, placed on the cell's
// baseline (CELL_H - DESCENT rows from the top) and clipped to the cell; a
// glyph wider than the cell, or one without advance (a combining mark), is
// centred. A code point missing from the first font is taken from the first
// fallback that has it.
#include <ft2build.h>

// FT_FREETYPE_H, named so that the layering check can read it.
#include <freetype/freetype.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// With a threshold the glyph is rendered in grey levels and a pixel is set
// from that level on; without one it is FreeType's hinted one-bit rendering.
bool pixel_set(const FT_Bitmap &bm, int x, int y, int threshold) {
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        const unsigned char byte = bm.buffer[y * bm.pitch + x / 8];
        return ((byte >> (7 - x % 8)) & 1) != 0;
    }
    return bm.buffer[y * bm.pitch + x] >= threshold;
}

struct Face {
    FT_Face face = nullptr;
    std::string path;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 7) {
        std::cerr << "usage: render_mono PPEM CELL_W CELL_H DESCENT OUT.txt FONT [FALLBACK...]\n";
        return 2;
    }
    const int ppem = std::atoi(argv[1]);
    const int cell_w = std::atoi(argv[2]);
    const int cell_h = std::atoi(argv[3]);
    const int descent = std::atoi(argv[4]);
    const std::string out_path = argv[5];
    // THRESHOLD=N in the environment selects grey-level rendering.
    const char *threshold_env = std::getenv("THRESHOLD");
    const int threshold = threshold_env != nullptr ? std::atoi(threshold_env) : 0;
    const FT_Int32 load_flags = threshold > 0
                                    ? FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT
                                    : FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::cerr << "FreeType did not start\n";
        return 1;
    }
    std::vector<Face> faces;
    for (int i = 6; i < argc; ++i) {
        Face f;
        f.path = argv[i];
        if (FT_New_Face(lib, argv[i], 0, &f.face) != 0 ||
            FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(ppem)) != 0) {
            std::cerr << "cannot open " << argv[i] << "\n";
            return 1;
        }
        faces.push_back(f);
    }

    std::ofstream out(out_path);
    out << "; Monospaced glyphs, " << cell_w << "x" << cell_h << " cells, descent " << descent
        << ", rendered at " << ppem << " pixels per em by render_mono from\n; " << faces[0].path
        << ".\n; Same block format as default-font.txt; hand edits are kept until the next "
           "render.\n\n";
    const int baseline = cell_h - descent;
    std::string line;
    int missing = 0;
    while (std::getline(std::cin, line)) {
        if (line.empty()) {
            continue;
        }
        const auto cp = static_cast<FT_ULong>(std::stoul(line, nullptr, 16));
        const Face *face = nullptr;
        for (const Face &f : faces) {
            if (FT_Get_Char_Index(f.face, cp) != 0) {
                face = &f;
                break;
            }
        }
        std::vector<std::string> rows(static_cast<std::size_t>(cell_h),
                                      std::string(static_cast<std::size_t>(cell_w), '.'));
        if (face == nullptr) {
            std::cerr << "no font has U+" << std::hex << cp << std::dec << "\n";
            ++missing;
        } else if (FT_Load_Char(face->face, cp, load_flags) == 0) {
            const FT_GlyphSlot slot = face->face->glyph;
            const FT_Bitmap &bm = slot->bitmap;
            const int bw = static_cast<int>(bm.width);
            const int bh = static_cast<int>(bm.rows);
            const int advance = static_cast<int>(slot->advance.x >> 6);
            int left = slot->bitmap_left + (cell_w - advance) / 2;
            if (advance == 0 || left < 0 || left + bw > cell_w) {
                left = (cell_w - bw) / 2;
            }
            int top = baseline - slot->bitmap_top;
            // Tall accented capitals may reach above the cell; move them down
            // as far as the descent allows rather than cutting the accent.
            if (top < 0 && top + bh <= cell_h) {
                top = 0;
            }
            for (int y = 0; y < bh; ++y) {
                for (int x = 0; x < bw; ++x) {
                    if (!pixel_set(bm, x, y, threshold)) {
                        continue;
                    }
                    const int cx = left + x;
                    const int cy = top + y;
                    if (cx >= 0 && cx < cell_w && cy >= 0 && cy < cell_h) {
                        rows[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] = '#';
                    }
                }
            }
        }
        char header[64];
        std::snprintf(header, sizeof header, "glyph U+%04lX descent %d", cp, descent);
        out << header << "\n";
        for (const std::string &r : rows) {
            out << r << "\n";
        }
        out << "\n";
    }
    for (Face &f : faces) {
        FT_Done_Face(f.face);
    }
    FT_Done_FreeType(lib);
    return missing == 0 ? 0 : 1;
}
