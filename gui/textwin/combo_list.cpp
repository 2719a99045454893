// The combo-box histories.
#include "gui/textwin/combo_list.h"

cComboList gFindHistory;
cComboList gReplaceHistory;
cComboList gDumpHistory;
cComboList gFileHistory;
cComboList gDasmHistory;

namespace {

constexpr char kSeparator = ',';
// Written before a comma that belongs to an entry (and before itself), so
// that every entry comes back whole. Texts stored without it read as before.
constexpr char kLiteralMark = '\x01';

} // namespace

void cComboList::add(const std::string& text)
{
    if (capacity_ <= 0)
        return;
    if (count() >= capacity_)
        texts_.pop_front();
    texts_.push_back(text.substr(0, kTextLength));
}

std::string cComboList::join() const
{
    std::string joined;
    for (const std::string& text : texts_) {
        if (&text != &texts_.front())
            joined += kSeparator;
        for (char c : text) {
            if (c == kSeparator || c == kLiteralMark)
                joined += kLiteralMark;
            joined += c;
        }
    }
    return joined;
}

void cComboList::split(const std::string& text, int32_t count)
{
    if (text.empty())
        return;
    size_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::string piece;
        size_t at = start;
        while (at < text.size() && text[at] != kSeparator) {
            if (text[at] == kLiteralMark && at + 1 < text.size())
                ++at;
            piece += text[at++];
        }
        add(piece);
        // Without a further separator the same piece is added again.
        if (at < text.size())
            start = at + 1;
    }
}

void cComboList::fillComboBox(HWND comboBox) const
{
    for (auto text = texts_.rbegin(); text != texts_.rend(); ++text)
        SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text->c_str()));
}

bool cComboList::holds(const std::string& text) const
{
    for (const std::string& entry : texts_)
        if (entry == text)
            return true;
    return false;
}
