// The core's Print, Log and Popup texts, caught while no core runs (the tools' echo),
// so that tests of the image code can check which message fired.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/log.h"

namespace mirvo::test {

class MessageCapture {
  public:
    MessageCapture() {
        texts().clear();
        runtime::set_message_echo(&MessageCapture::record);
    }
    ~MessageCapture() { runtime::set_message_echo(nullptr); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<std::string>& all() const { return texts(); }
    bool said(const std::string& text) const {
        return std::find(texts().begin(), texts().end(), text) != texts().end();
    }
    bool said_starting(const std::string& start) const {
        return std::any_of(texts().begin(), texts().end(),
                           [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    }
    void clear() { texts().clear(); }

  private:
    static std::vector<std::string>& texts() {
        static std::vector<std::string> caught;
        return caught;
    }
    static void record(int32_t, const char* text) { texts().emplace_back(text); }
};

}  // namespace mirvo::test
