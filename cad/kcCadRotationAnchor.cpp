/*
 * Maps a stored point through its owner's transforms and archives it behind a version number.
 */
#include "cad/kcCadRotationAnchor.h"

#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"

CALVORA_IMPLEMENT_SERIAL(kcCadRotationAnchor, SerialObject, 1)

void kcCadRotationAnchor::Transform(const geMatrix3& m)
{
    // Mapping the unset marker could give coordinates that no longer read as unset.
    if (IsSet())
        m_point = m * m_point;
}

void kcCadRotationAnchor::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_point;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kcCadRotationAnchor");
    ar >> m_point;
}
