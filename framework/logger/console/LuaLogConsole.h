#pragma once
// The log console as scripts see it (Framework.Logger.LogConsolrForm): the
// filters, Clear, Open and the kind labels. Call before the first Lua state is made.
namespace Framework::Logger::Console {

void RegisterLuaClasses();

}  // namespace Framework::Logger::Console
