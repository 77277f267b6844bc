/*
 * Runs groups of callback-style actions in turn. AddTask gathers actions into a TaskNode per
 * level; Start takes the front node, hooks the queue's own Start to that node's OnDone and starts
 * it, so each finished node pulls the next. When no node is left, the queue raises its own OnDone.
 * Both classes raise OnDone after releasing their own lock, so a handler may call back in.
 */
#include "framework/thread/TaskQueue.h"

#include <algorithm>
#include <atomic>

TaskNode::TaskNode(RunAction run, std::int32_t level) : _level(level) {
    if (run) _runs.push_back(Run{++_lastId, std::move(run)});
}

void TaskNode::AddAction(RunAction action) {
    if (!action) return;
    std::lock_guard lock(_m);
    _runs.push_back(Run{++_lastId, std::move(action)});
}

std::size_t TaskNode::Count() const {
    std::lock_guard lock(_m);
    return _runs.size();
}

void TaskNode::Done() {
    {
        std::lock_guard lock(_m);
        // With actions still outstanding the call does nothing, and _finished keeps a repeated
        // call from raising OnDone again.
        if (!_runs.empty() || _finished) return;
        _finished = true;
    }
    OnDone.Invoke();
}

void TaskNode::Start() {
    std::vector<Run> snapshot;
    {
        std::lock_guard lock(_m);
        _started = true;
        // The copy keeps the loop valid while done calls erase from _runs. With actions A and B,
        // an A that finishes inside its own call leaves B in _runs, so Done returns early and B's
        // done call raises OnDone.
        snapshot = _runs;
    }
    // A node without actions is done at once.
    if (snapshot.empty()) {
        Done();
        return;
    }
    // Each done callback owns the node, so work that ends late still finds it alive.
    auto self = shared_from_this();
    for (auto& run : snapshot) {
        std::uint64_t id = run.id;
        auto called = std::make_shared<std::atomic<bool>>(false);
        run.action([self, id, called] {
            // Only the first call of a done callback counts.
            if (called->exchange(true)) return;
            {
                std::lock_guard lock(self->_m);
                std::erase_if(self->_runs, [id](const Run& r) { return r.id == id; });
            }
            self->Done();
        });
    }
}

void TaskQueue::AddTask(TaskNode::RunAction runAction, std::int32_t level) {
    std::lock_guard lock(_m);
    auto it = _taskDict.find(level);
    if (it != _taskDict.end() && !it->second->IsStarted()) {
        it->second->AddAction(std::move(runAction));
        return;
    }
    auto node = std::make_shared<TaskNode>(std::move(runAction), level);
    _taskDict[level] = node;
    _taskQueue.push_back(node);
    if (_isStarted) Sort();
}

void TaskQueue::Sort() {
    // The mutex is recursive because AddTask and Start call this while holding it.
    std::lock_guard lock(_m);
    std::stable_sort(_taskQueue.begin(), _taskQueue.end(),
                     [](const auto& a, const auto& b) { return a->Level() > b->Level(); });
}

void TaskQueue::Start() {
    std::shared_ptr<TaskNode> next;
    {
        std::lock_guard lock(_m);
        if (!_taskQueue.empty()) {
            _isStarted = true;
            Sort();
            next = _taskQueue.front();
            _taskQueue.erase(_taskQueue.begin());
            _current = next;
        }
    }
    if (next) {
        StartTask(next);
        return;
    }
    OnDone.Invoke();
    std::lock_guard lock(_m);
    _isStarted = false;
}

void TaskQueue::StartTask(std::shared_ptr<TaskNode> task) {
    if (!task) {
        Start();
        return;
    }
    // Subscribed before the start, because a node without actions, or whose actions finish at
    // once, raises OnDone inside task->Start().
    task->OnDone.Subscribe([this] { Start(); });
    task->Start();
}

bool TaskQueue::RemoveAt(const std::shared_ptr<TaskNode>& task) {
    std::lock_guard lock(_m);
    auto it = std::find(_taskQueue.begin(), _taskQueue.end(), task);
    if (it == _taskQueue.end()) return false;
    _taskQueue.erase(it);
    // A removed node must not take later tasks of its level.
    if (auto d = _taskDict.find(task->Level()); d != _taskDict.end() && d->second == task) _taskDict.erase(d);
    return true;
}

int TaskQueue::Count() const {
    std::lock_guard lock(_m);
    return static_cast<int>(_taskQueue.size());
}

std::shared_ptr<TaskNode> TaskQueue::NodeAt(std::int32_t level) const {
    std::lock_guard lock(_m);
    auto it = _taskDict.find(level);
    return it == _taskDict.end() ? nullptr : it->second;
}
