#pragma once
// ILuaFunction lives beside ILuaTable (each refers to the other).
#include "api/lua/ILuaTable.h"
