-- Wall-clock timing of script work, for the log.
local profiler = {}

-- Runs fn(...) and returns the milliseconds it took, then its results.
function profiler.measure(fn, ...)
    local started = os.clock()
    local results = table.pack(fn(...))
    return (os.clock() - started) * 1000, table.unpack(results, 1, results.n)
end

return profiler
