#include <pthread.h>
#include <thread>

#include "platform/macos/foundation/thread.h"
#include "support/thread_name.h"

namespace macos {
namespace {

thread_local std::shared_ptr<NSThread> t_current;

}  // namespace

std::shared_ptr<NSThread> NSThread::initWithBlock(std::function<void()> block) {
    auto thread = std::make_shared<NSThread>();
    thread->block_ = std::move(block);
    return thread;
}

std::shared_ptr<NSThread> NSThread::currentThread() {
    if (!t_current) {
        t_current = std::make_shared<NSThread>();
        if (isMainThread()) t_current->name_ = "main";
    }
    return t_current;
}

void NSThread::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string NSThread::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void NSThread::setThreadPriority(double priority) {
    std::lock_guard lock(mutex_);
    priority_ = priority < 0 ? 0 : priority > 1 ? 1 : priority;
}

double NSThread::threadPriority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

void NSThread::setQualityOfService(NSQualityOfService qos) {
    std::lock_guard lock(mutex_);
    qos_ = qos;
}

NSQualityOfService NSThread::qualityOfService() const {
    std::lock_guard lock(mutex_);
    return qos_;
}

bool NSThread::isExecuting() const {
    std::lock_guard lock(mutex_);
    return executing_;
}

bool NSThread::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void NSThread::start() {
    std::string name;
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        executing_ = true;
        name = name_;
    }
    std::thread([self = shared_from_this(), name] {
        // The kernel keeps 15 bytes of a thread's name; the object keeps all of it.
        if (!name.empty()) support::name_this_thread(name);
        t_current = self;
        std::function<void()> block;
        {
            std::lock_guard lock(self->mutex_);
            block = std::move(self->block_);
        }
        if (block) block();
        std::lock_guard lock(self->mutex_);
        self->executing_ = false;
        self->finished_ = true;
    }).detach();
}

}  // namespace macos
