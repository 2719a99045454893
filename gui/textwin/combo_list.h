// The bounded history behind a dialog's combo box (newest dropped in last,
// oldest dropped first once full), and the five histories of the find,
// replace, dump, file and disassembly dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

class cComboList {
public:
    static constexpr int32_t kDefaultCapacity = 15;
    // A node's text holds at most this many characters.
    static constexpr size_t kTextLength = 79;

    explicit cComboList(int32_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Appends a text as the newest (cut to kTextLength); when full, the
    // oldest is dropped first.
    void add(const std::string& text);
    // The texts from the oldest, separated by commas; a comma inside a text
    // is marked so that split gives the text back whole.
    std::string join() const;
    // Adds count pieces of a comma-separated text (as join writes it); when
    // the pieces run out the last one is added again; an empty text adds
    // nothing.
    void split(const std::string& text, int32_t count);
    // Adds every text to the combo box, newest first.
    void fillComboBox(HWND comboBox) const;
    // True when a text equals an entry exactly (letter case counts).
    bool holds(const std::string& text) const;
    void clear() { texts_.clear(); }

    int32_t count() const { return static_cast<int32_t>(texts_.size()); }
    int32_t capacity() const { return capacity_; }
    const std::string& oldest() const { return texts_.front(); }
    const std::string& newest() const { return texts_.back(); }
    const std::string& at(int32_t index) const { return texts_[static_cast<size_t>(index)]; }

private:
    std::deque<std::string> texts_;
    int32_t capacity_;
};

extern cComboList gFindHistory;
extern cComboList gReplaceHistory;
extern cComboList gDumpHistory;
extern cComboList gFileHistory;
extern cComboList gDasmHistory;
