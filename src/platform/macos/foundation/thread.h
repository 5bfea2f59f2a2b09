#pragma once
// Which thread is the process's main thread, and Foundation's threads with a name, a priority
// and a quality of service.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace macos {

// Non-zero on the main thread.
int pthread_main_np();

enum NSQualityOfService : long {
    NSQualityOfServiceUserInteractive = 0x21,
    NSQualityOfServiceUserInitiated = 0x19,
    NSQualityOfServiceUtility = 0x11,
    NSQualityOfServiceBackground = 0x09,
    NSQualityOfServiceDefault = -1,
};

struct NSThread : std::enable_shared_from_this<NSThread> {
    static bool isMainThread();

    // A thread that will run `block` once started (initWithBlock:).
    static std::shared_ptr<NSThread> initWithBlock(std::function<void()> block);
    // The calling thread's object (made on first ask for a thread NSThread did not start).
    static std::shared_ptr<NSThread> currentThread();

    // Settings take effect when the thread starts; set them before `start`.
    void setName(std::string name);
    std::string name() const;
    void setThreadPriority(double priority);  // 0.0 to 1.0
    double threadPriority() const;
    void setQualityOfService(NSQualityOfService qos);
    NSQualityOfService qualityOfService() const;
    // Starts the thread (once); it runs the block and ends. The thread holds this object.
    void start();
    bool isExecuting() const;
    bool isFinished() const;

    NSThread() = default;

private:
    mutable std::mutex mutex_;
    std::function<void()> block_;
    std::string name_;
    double priority_ = 0.5;
    NSQualityOfService qos_ = NSQualityOfServiceDefault;
    bool started_ = false;
    bool executing_ = false;
    bool finished_ = false;
};

}  // namespace macos
