#pragma once
// kcdVersionRecord: which program wrote a job file, as its "Version" stream records it, and the
// context of a load: a load fills it from the file and sets its path, and every load error report
// names the newer program that wrote a file this one cannot read.
//
// The writer's own record: product "Calvora", core version "7.514 " + suffix (a single blank), so
// "7.514  ", product version "4.514  ", build date "May 30 2014", product code 3.

#include <cstdint>
#include <string>

struct kcdVersionRecord {
    // This program's fields.
    static constexpr const char* kProductName = "Calvora";
    static constexpr const char* kVersionSuffix = " ";
    static constexpr const char* kBuildDate = "May 30 2014";
    static constexpr int kCoreMajor = 7, kCoreMinor = 514;
    static constexpr int kProductMajor = 4, kProductMinor = 514;
    static constexpr int32_t kProductCode = 3;
    // The originating product of a 2D job (".kjb").
    static constexpr const char* k2dProductName = "Chamfrel Pro";

    std::string productName;        // 1
    std::string coreVersion;        // 2
    std::string productVersion;     // 3
    std::string buildDate;          // 4
    std::string versionSuffix;      // 5
    std::string productNameCopy;    // 6: a load refuses a copy shorter than 5 characters
    std::string reserved;           // 7: written empty
    int32_t productCode = 0;        // 8
    std::string path;               // 9: not stored
    std::string originatingProduct; // 10: the product the file was written for

    // The record this program writes, for a job meant for that product.
    static kcdVersionRecord ThisProgram(const std::string& originatingProduct);
    // "%d.%03d %s" of a major and minor version and the suffix.
    static std::string FormatVersion(int major, int minor);
    // The core version text read as "major.minor"; false when it does not start so.
    bool GetCoreVersion(int& major, int& minor) const;
    // The core version is newer than this program's (major above 7, or 7 with minor above 514).
    bool IsNewerThanThisProgram() const;
};
