/*
 * Hands out one shared, immutable empty list, built on first use.
 */
#include "framework/records/ABFileInfo.h"

namespace Framework::Asset {

const ABFileInfos& EmptyFileInfos() {
    static const ABFileInfos empty;
    return empty;
}

}  // namespace Framework::Asset
