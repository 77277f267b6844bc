#pragma once
// A priority queue of groups of asynchronous actions: the actions of one level
// run side by side, the levels one after another from the highest down.
// A run action receives a done callback and calls it once when its work is
// finished, at once or later, on any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Event.h"

class TaskNode : public std::enable_shared_from_this<TaskNode> {
public:
    using DoneAction = std::function<void()>;
    using RunAction = std::function<void(DoneAction done)>;

    TaskNode(RunAction run, std::int32_t level);

    void AddAction(RunAction action);
    // Calls every action held when it begins, each exactly once; OnDone is
    // raised by the done call that removes the last one (at once without actions).
    void Start();
    // Raises OnDone when no action is left.
    void Done();

    std::int32_t Level() const { return _level; }
    std::size_t Count() const;
    bool IsStarted() const { return _started; }
    bool IsFinished() const { return _finished; }

    Engine::Event<> OnDone;

private:
    struct Run {
        std::uint64_t id;
        RunAction action;
    };
    mutable std::mutex _m;
    std::vector<Run> _runs;
    std::uint64_t _lastId = 0;
    std::int32_t _level;
    bool _started = false;
    bool _finished = false;
};

class TaskQueue {
public:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Joins the level's node, or makes one. A level whose node has already been
    // taken out of the queue (running or finished) gets a fresh node, so the
    // action still runs: after the running level when the queue is started,
    // else at the next Start.
    void AddTask(TaskNode::RunAction runAction, std::int32_t level);
    void Start();
    void StartTask(std::shared_ptr<TaskNode> task);
    // Highest level first.
    void Sort();
    // Removes that node from the nodes not yet started; true when it was there.
    bool RemoveAt(const std::shared_ptr<TaskNode>& task);
    // Nodes not yet started.
    int Count() const;
    std::shared_ptr<TaskNode> NodeAt(std::int32_t level) const;

    Engine::Event<> OnDone;

private:
    mutable std::recursive_mutex _m;
    std::map<std::int32_t, std::shared_ptr<TaskNode>> _taskDict;
    std::vector<std::shared_ptr<TaskNode>> _taskQueue;
    std::shared_ptr<TaskNode> _current;
    bool _isStarted = false;
};
