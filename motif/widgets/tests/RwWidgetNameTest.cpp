/*
 * Checks two label helpers against tables: one makes a widget name, the other takes out the menu
 * mnemonic. The label is added to each failure message to tell which row failed.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwWidgetName.h"

namespace {

TEST(RwWidgetNameFromLabel, NamesFollowTheLabelsWords)
{
    // Only the first letter is lowered, so "TX:" gives "tX". A blank, '-' or '_' makes the next
    // letter a capital, and a run of blanks counts once; other punctuation and the byte 0xe9
    // vanish.
    const struct {
        const char* label;
        const char* name;
    } cases[] = {
        {"Open Calibration...", "openCalibration"},
        {"Aim At Center", "aimAtCenter"},
        {"Visibility Lattice...", "visibilityLattice"},
        {"Name:", "name"},
        {"TX:", "tX"},
        {"FOV X:", "fOVX"},
        {"Principal Point Offset % X:", "principalPointOffsetX"},
        {"X", "x"},
        {"Min Distance", "minDistance"},
        {"...:!", ""},
        {"", ""},
        {"two   words", "twoWords"},
        {"a-b_c", "aBC"},
        {"tab\there", "tabhere"},  // a tab is no blank: removed, no capital
        {"caf\xe9 bar", "cafBar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RwWidgetNameFromLabel(c.label), RtStr(c.name)) << c.label;
}

TEST(RwSplitMnemonic, TakesTheCharacterAfterTheFirstAmpersand)
{
    // Only the first ampersand is removed. In "A&&B" the second one is thus the mnemonic and stays
    // in the text; in "End&" nothing follows, so there is none.
    const struct {
        const char* label;
        const char* text;
        const char* mnemonic;  // null: none
    } cases[] = {
        {"Cu&t", "Cut", "t"},
        {"Aim At &Center", "Aim At Center", "C"},
        {"&Undo", "Undo", "U"},
        {"Plain", "Plain", nullptr},
        {"A&&B", "A&B", "&"},
        {"&A &B", "A &B", "A"},
        {"End&", "End", nullptr},
    };
    for (const auto& c : cases) {
        RwLabelMnemonic split = RwSplitMnemonic(c.label);
        EXPECT_EQ(split.text, RtStr(c.text)) << c.label;
        EXPECT_EQ(split.mnemonic, RtStr(c.mnemonic)) << c.label;
    }
}

}  // namespace
