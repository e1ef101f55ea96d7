// The parcel between a form and the form that replaces it: who owns its tools, and what it carries.
#include <gtest/gtest.h>

#include <memory>

#include "forms/toolpath/uiToolpathDialogData.h"
#include "platform/Guid.h"
#include "tools/mcToolKinds.h"

namespace {

// An end mill that counts its own destruction, so that a lost or doubly deleted tool shows.
class CountedEndMill : public mcEndMillTool {
public:
    explicit CountedEndMill(int& deleted) : m_deleted(deleted) {}
    ~CountedEndMill() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST(ToolpathDialogData, ParcelDestroyedUnhandedDeletesBothTools)
{
    int deleted = 0;
    {
        uiToolpathDialogData parcel(GUID::Create(), GUID{}, "Profile 1", std::make_unique<CountedEndMill>(deleted),
                                    std::make_unique<CountedEndMill>(deleted), 2, 563);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(ToolpathDialogData, RebuildingFormTakesToolsAndParcelKeepsItsIdentity)
{
    int deleted = 0;
    const GUID id = GUID::Create();
    const GUID group = GUID::Create();
    std::unique_ptr<mcTool> taken;
    {
        uiToolpathDialogData parcel(id, group, "Pocket 2", std::make_unique<CountedEndMill>(deleted), nullptr, 1, 277);
        parcel.SetString("EditingDialog", "uiPocketMachineForm");
        EXPECT_EQ(parcel.GetToolpathId(), id);
        EXPECT_EQ(parcel.GetSecondId(), group);
        EXPECT_EQ(parcel.GetName(), "Pocket 2");
        EXPECT_EQ(parcel.GetFormMode(), 1);
        EXPECT_EQ(parcel.GetTemplateId(), 277);
        EXPECT_EQ(parcel.GetSecondTool(), nullptr);
        EXPECT_EQ(parcel.GetString("EditingDialog", "", false), "uiPocketMachineForm");
        taken = parcel.TakeTool();
        EXPECT_EQ(parcel.GetTool(), nullptr);
    }
    // The tool handed on outlives the parcel.
    EXPECT_EQ(deleted, 0);
    taken.reset();
    EXPECT_EQ(deleted, 1);
}

} // namespace
