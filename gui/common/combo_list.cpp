// The combo-box histories.
#include "gui/common/combo_list.h"

// Keeps bounded lists of earlier texts, oldest first, and converts them to and from one
// comma-joined string or fills a combo box with them.
cComboList gFindHistory;
cComboList gReplaceHistory;
cComboList gDumpHistory;
cComboList gFileHistory;
cComboList gDasmHistory;

void cComboList::add(const std::string& text)
{
    if (capacity_ <= 0)
        return;
    // A full list drops its oldest text: with capacity 3, adding d to a, b, c leaves b, c, d.
    // Duplicates are not filtered; callers can ask holds first.
    if (count() >= capacity_)
        texts_.pop_front();
    texts_.push_back(text.substr(0, kTextLength));
}

std::string cComboList::join() const
{
    std::string joined;
    for (const std::string& text : texts_) {
        // Compares addresses, not contents, so a later text equal to the first still gets its
        // comma.
        if (&text != &texts_.front())
            joined += ',';
        joined += text;
    }
    return joined;
}

void cComboList::split(const std::string& text, int32_t count)
{
    if (text.empty())
        return;
    size_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        size_t comma = text.find(',', start);
        add(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma != std::string::npos)
            start = comma + 1;
    }
}

void cComboList::fillComboBox(HWND comboBox) const
{
    // Walks backwards so that the newest text is added first.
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
