// An 80x25 terminal screen for tests, built on libvterm: feed it the bytes a
// caller would receive and read back each row as CP437 bytes (one byte per
// cell) with its colours as PC colour numbers.
#pragma once

#include <string>

struct VTerm;

struct VtermCell {
    unsigned char ch; // CP437 byte; a cell never written reads as a space
    int fg;           // PC colour 0-15 (bold gives 8-15); -1 the terminal's default
    int bg;           // PC colour 0-7; -1 the terminal's default
};

// Owns one libvterm instance. Rows and columns are 1-based, as in the door's
// screens; a position off the screen reads as a default-coloured space.
class VtermScreen {
  public:
    explicit VtermScreen(int rows = 25, int columns = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(const std::string& bytes);
    std::string row(int row) const; // all columns, CP437 bytes
    VtermCell cell(int row, int column) const;
    int cursor_row() const;
    int cursor_column() const;

  private:
    VTerm* vt_;
    int rows_;
    int columns_;
};
