// The streams the job document writes itself: the version record ("Version"), the document's own
// data ("DocumentData") and the wrapper of the layers ("2dDataV2"); and the version record's
// fields.
#include <cstdio>
#include <memory>

#include "document/KorvaneCadDoc.h"
#include "document/kcDrawingAids.h"
#include "platform/Archive.h"

namespace {

constexpr int32_t kVersionRecordVersion = 1;
// The int that marks the extended version record, and the extension's revision.
constexpr int32_t kExtendedMark = -10;
constexpr int32_t kExtensionRevision = 3;
constexpr int32_t kDocumentDataVersion = 17;
constexpr int32_t kCadDataVersion = 1;

// "major.minor" at the start of a text, as "%d.%d" reads it.
bool ReadTwoNumbers(const std::string& text, int& major, int& minor)
{
    int a = 0, b = 0;
    if (std::sscanf(text.c_str(), "%d.%d", &a, &b) != 2)
        return false;
    major = a;
    minor = b;
    return true;
}

// An object of the stored record that serves as interface I; the object is deleted and the read
// refused when it is of another kind. None for a stored null.
template <class I> std::unique_ptr<SerialObject> ReadAs(Archive& ar, const char* what)
{
    SerialObject* record = ar.ReadObject();
    if (record && !ar.LastReadWasNew())
        throw SerializeError(std::string("KorvaneCadDoc::DoSerialize - shared ") + what);
    std::unique_ptr<SerialObject> object(record);
    if (object && !dynamic_cast<I*>(object.get()))
        throw SerializeError(std::string("KorvaneCadDoc::DoSerialize - ") + what + " of another class");
    return object;
}

} // namespace

// -- The version record

std::string kcdVersionRecord::FormatVersion(int major, int minor)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%03d %s", major, minor, kVersionSuffix);
    return text;
}

kcdVersionRecord kcdVersionRecord::ThisProgram(const std::string& originatingProduct)
{
    kcdVersionRecord record;
    // Built as strings first: assigning the literals trips a false overlap warning of GCC 12.
    record.productName = std::string(kProductName);
    record.coreVersion = FormatVersion(kCoreMajor, kCoreMinor);
    record.productVersion = FormatVersion(kProductMajor, kProductMinor);
    record.buildDate = std::string(kBuildDate);
    record.versionSuffix = std::string(kVersionSuffix);
    record.productNameCopy = std::string(kProductName);
    record.productCode = kProductCode;
    record.originatingProduct = originatingProduct;
    return record;
}

bool kcdVersionRecord::GetCoreVersion(int& major, int& minor) const
{
    return ReadTwoNumbers(coreVersion, major, minor);
}

bool kcdVersionRecord::IsNewerThanThisProgram() const
{
    int major = 0, minor = 0;
    if (!GetCoreVersion(major, minor))
        return false;
    return major > kCoreMajor || (major == kCoreMajor && minor > kCoreMinor);
}

// -- "Version"

void KorvaneCadDoc::SerializeVersionInfo(Archive& ar, kcdVersionRecord& record, const std::string& originatingProduct)
{
    if (ar.IsStoring()) {
        const kcdVersionRecord own = kcdVersionRecord::ThisProgram(originatingProduct);
        ar << kVersionRecordVersion << own.productName << own.coreVersion << own.buildDate << own.versionSuffix
           << own.productNameCopy << own.reserved << kExtendedMark << kExtensionRevision << own.productCode
           << own.productVersion << own.originatingProduct;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only version 1 was ever written.
    if (version != kVersionRecordVersion)
        ThrowWrongVersion("KorvaneCadDoc::SerializeVersionInfo");
    ar >> record.productName >> record.coreVersion >> record.buildDate >> record.versionSuffix >>
        record.productNameCopy >> record.reserved;
    int32_t mark = 0;
    ar >> mark;
    if (mark != kExtendedMark) {
        // A record from before the extension: the int is the product code.
        record.productCode = mark;
        record.productVersion.clear();
        record.originatingProduct.clear();
        return;
    }
    int32_t revision = 0;
    ar >> revision >> record.productCode >> record.productVersion;
    record.originatingProduct = record.productName;
    if (revision >= 3)
        ar >> record.originatingProduct;
}

// -- "DocumentData"

void KorvaneCadDoc::DoSerialize(Archive& ar, int32_t& version)
{
    if (ar.IsStoring()) {
        version = kDocumentDataVersion;
        ar << version << uint8_t(0) << int32_t(0);
        ParametersSerialize(ar);
        ar.WriteObject(m_guideObject.get());
        ar.WriteObject(m_gridObject.get());
        return;
    }
    ar >> version;
    if (version < 1 || version > kDocumentDataVersion)
        ThrowWrongVersion("KorvaneCadDoc::DoSerialize");
    if (version >= 4) {
        uint8_t reservedByte = 0;
        int32_t reservedWord = 0;
        ar >> reservedByte >> reservedWord;
    }
    if (version >= 5) {
        GetParameters().RemoveAll();
        ParametersSerialize(ar);
    }
    // Older files keep the guide lines and snap grid the document was made with.
    if (version >= 6) {
        std::unique_ptr<SerialObject> guides = ReadAs<kcIGuideLines>(ar, "guide lines");
        m_guides = guides ? dynamic_cast<kcIGuideLines*>(guides.get()) : nullptr;
        m_guideObject = std::move(guides);
    }
    if (version >= 7) {
        std::unique_ptr<SerialObject> grid = ReadAs<kcISnapGrid>(ar, "snap grid");
        m_grid = grid ? dynamic_cast<kcISnapGrid*>(grid.get()) : nullptr;
        m_gridObject = std::move(grid);
    }
}

// -- "2dDataV2"

void KorvaneCadDoc::SerializeCadData(Archive& ar, kcCadLayerManager& layers)
{
    if (ar.IsStoring()) {
        ar << kCadDataVersion;
        m_layers.Serialize(ar);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version < 1 || version > kCadDataVersion)
        ThrowWrongVersion("KorvaneCadDoc::SerializeCadData");
    layers.Serialize(ar);
}
