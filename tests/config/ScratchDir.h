#pragma once
// A fresh folder under the system temp folder, removed with everything in it.
#include "tests/support/TempDir.h"

namespace TestSupport {

class ScratchDir : public TempDir {
public:
    ScratchDir() : TempDir("ember-records") {}
};

}  // namespace TestSupport
