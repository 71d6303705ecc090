#pragma once

#include "server/mail/Mailer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Hands mail to an SMTP server through libcurl ("smtp://host:587" or
// "smtps://user:password@host:465"; STARTTLS is used when offered). SMTP can
// take seconds, so mail goes through a bounded queue to one worker thread and
// the service's thread never waits for it. The URL is never logged.

namespace mail {

class SmtpMailer final : public Mailer {
public:
    static constexpr std::size_t kMaxQueued = 256;

    SmtpMailer(std::string url, std::string from);
    ~SmtpMailer() override;  // delivers what is queued, then stops
    bool Send(const MailMessage& message) override;

private:
    void Work();
    bool Deliver(const MailMessage& message);

    std::string url_;
    std::string from_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MailMessage> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace mail
