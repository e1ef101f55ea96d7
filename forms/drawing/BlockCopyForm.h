#pragma once
// BlockCopyForm: the drawing-toolbox form that makes a rectangular array of copies of the
// selection (the document's command 33133): rows along Y, columns along X, spaced by the gaps
// between the selection boxes or by the distances between their places, optionally grouped with
// the source objects. The copies go through the clipboard (the selection copied once, pasted for
// every further place in serpentine order and moved there); the whole array is one undo step and
// the source objects and the copies end up selected.
//
// Settings, section "uiBlockCopyForm": "InMM" (written, never used), "RectNumRows",
// "RectNumColumns", "RectSpacingIsGaps", "RectXSpacing", "RectySpacing" (numbers in the job's
// units), "RectGroupCopies"; read by the constructor, written after each copy.

#include <cstdint>

#include "forms/drawing/CopyPlacements.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class BlockCopyForm : public uiSelectionCopyForm {
public:
    enum Control : int {
        CopyButton = 1,
        CloseButton = 2,
        SelectionWidth = 1012,
        SelectionHeight = 1013,
        XSpacing = 1014,
        YSpacing = 1015,
        Heading = 1429,
        Rows = 1432,
        RowsSpin = 1433,
        RowsLabel = 1436,
        GapsRadio = 1437,
        CentresRadio = 1438,
        Columns = 1441,
        ColumnsSpin = 1442,
        ColumnsLabel = 1444,
        XLabel = 1445,
        YLabel = 1448,
        SpacingLabel = 1449,
        GroupCheck = 2227,
        CentresPicture = 431,
        GapsPicture = 433,
    };
    static constexpr int kTemplateId = 424;
    static constexpr int kUndoName = 486;
    static constexpr const char* kSection = "uiBlockCopyForm";
    static utDialogTemplate Template();

    explicit BlockCopyForm(KorvaneCadDoc* document);
    ~BlockCopyForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    void EnableControls(bool hasBox) override;
    bool IsCopyValid() override;

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }

private:
    int64_t CopyCount() const override { return static_cast<int64_t>(m_rows) * m_columns - 1; }
    // The array made from the fields, as one undo step.
    void RunCopy() override;
    void SaveSettings() const override;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    void OnSpin(int id, int delta);

    int m_rows = 2;
    int m_columns = 2;
    bool m_spacingIsGaps = true;
    double m_xSpacing;
    double m_ySpacing;
    bool m_groupCopies = false;
};
