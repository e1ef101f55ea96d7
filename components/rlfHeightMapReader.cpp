/*
 * Keeps the one program-wide reader in a function-local static, made on first use, so a reader can
 * be installed even while other globals are still being constructed.
 */
#include "components/rlfHeightMapReader.h"

#include <utility>

#include "components/rlfDrawableRelief.h"

namespace {
rlfHeightMapReader& InstalledReader()
{
    static rlfHeightMapReader reader;
    return reader;
}
} // namespace

rlfHeightMapReader InstallHeightMapReader(rlfHeightMapReader reader)
{
    return std::exchange(InstalledReader(), std::move(reader));
}

std::unique_ptr<rlfDrawableRelief> ReadHeightMapRelief(const std::string& path)
{
    const rlfHeightMapReader& reader = InstalledReader();
    return reader ? reader(path) : nullptr;
}
