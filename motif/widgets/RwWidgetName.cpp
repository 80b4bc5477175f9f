/*
 * Turns a label into a camel-case widget name and, separately, splits off its '&' mnemonic, both
 * byte by byte with ASCII rules. The name is made in passes over one copy: punctuation becomes
 * blanks, letters after blanks become capitals, the first letter is lowered, and the blanks are
 * dropped. The two functions share no state.
 */
#include "motif/widgets/RwWidgetName.h"

#include <string>

namespace {

// The C locale's classes, whatever locale the toolkit has set.
bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiPunct(unsigned char c) { return c > ' ' && c < 0x7f && !isAsciiAlnum(c); }
bool isAsciiPrint(unsigned char c) { return c >= ' ' && c < 0x7f; }
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

RtStr RwWidgetNameFromLabel(const RtStr& label)
{
    if (label.isNull())
        return RtStr("");
    std::string text(label.c_str(), static_cast<size_t>(label.length()));
    for (char& c : text) {
        if (isAsciiPunct(static_cast<unsigned char>(c)))
            c = ' ';
    }
    // Blanks mark where words start, so this pass has to run before the last one drops them.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ')
            continue;
        size_t next = i + 1;
        while (next < text.size() && text[next] == ' ')
            ++next;
        if (next < text.size())
            text[next] = asciiUpper(text[next]);
        // Lands on the last blank of the run, so that ++i reaches the next word: in "A  b", i goes
        // from 1 to 2, then 3.
        i = next - 1;
    }
    if (!text.empty())
        text[0] = asciiLower(text[0]);
    std::string name;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!isAsciiSpace(u) && isAsciiPrint(u))
            name += c;
    }
    return RtStr(name.c_str());
}

RwLabelMnemonic RwSplitMnemonic(const RtStr& label)
{
    RwLabelMnemonic result;
    result.text = label;
    if (label.isNull())
        return result;
    const char* text = label.c_str();
    for (int i = 0; i < label.length(); ++i) {
        if (text[i] != '&')
            continue;
        // A trailing '&' leaves the mnemonic null; "E&xit" gives "Exit" and "x".
        if (i + 1 < label.length())
            result.mnemonic = RtStr(text + i + 1, 1);
        result.text = RtStr(text, i) + (text + i + 1);
        break;
    }
    return result;
}
