#pragma once
// The Lua binding layer: states, handles, conversions and class binding.
#include "engine/lua/Bind.h"
#include "engine/lua/Class.h"
#include "engine/lua/Handles.h"
#include "engine/lua/Reference.h"
#include "engine/lua/Stack.h"
#include "engine/lua/State.h"
#include "engine/lua/Value.h"
