/*
 * Holds the settings for fitting text into a box, turns margins into lengths and stores both. A
 * margin code rewrites all four margins together as fractions, and the getters resolve them
 * against the box passed in, so one set serves boxes of any size. In the archive the codes come
 * first, followed by the margins, each with its own version byte.
 */
#include "text/txtConstraints.h"

CALVORA_IMPLEMENT_SERIAL(txtConstraints, SerialObject, 1)

void txtConstraintValue::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << value << absolute;
        return;
    }
    uint8_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtConstraintValue::Serialize");
    ar >> value >> absolute;
}

txtConstraints::txtConstraints(int32_t marginCode, int32_t verticalCode, int32_t horizontalCode, int32_t justification)
    : m_verticalCode(verticalCode), m_horizontalCode(horizontalCode), m_justification(justification)
{
    SetMarginCode(marginCode);
}

void txtConstraints::SetMarginCode(int32_t code)
{
    m_marginCode = code;
    double fraction = 0.0;
    switch (code) {
    case 0: fraction = 0.0; break;
    case 1: fraction = 0.1; break;
    case 2: fraction = 0.2; break;
    default: return;
    }
    for (txtConstraintValue* margin : {&m_left, &m_right, &m_top, &m_bottom})
        *margin = {fraction, false};
}

double txtConstraints::GetLeftMargin(const geBox2& box) const
{
    // Margin code 1 on a box 50 wide gives 0.1 x 50 = 5.
    return box.isUnset() ? 0.0 : m_left.Resolve(box.width());
}
double txtConstraints::GetRightMargin(const geBox2& box) const
{
    return box.isUnset() ? 0.0 : m_right.Resolve(box.width());
}
double txtConstraints::GetTopMargin(const geBox2& box) const
{
    return box.isUnset() ? 0.0 : m_top.Resolve(box.height());
}
double txtConstraints::GetBottomMargin(const geBox2& box) const
{
    return box.isUnset() ? 0.0 : m_bottom.Resolve(box.height());
}

void txtConstraints::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_verticalCode << m_horizontalCode << m_justification << m_marginCode;
    } else {
        int32_t version = 0;
        ar >> version;
        if (version != ArchiveVersion)
            ThrowWrongVersion("txtConstraints::Serialize");
        // The code is stored directly, not through SetMarginCode, because the margins read below
        // are the ones that count, even where they differ from the code's fractions.
        ar >> m_verticalCode >> m_horizontalCode >> m_justification >> m_marginCode;
    }
    m_left.Serialize(ar);
    m_right.Serialize(ar);
    m_top.Serialize(ar);
    m_bottom.Serialize(ar);
}
