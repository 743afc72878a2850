// The ad network's plain types: the request configuration (child-directed
// tag, maximum content rating, test devices), the ad request, banner sizes
// and positions, event arguments and the thread-safe event lists that the
// network raises on its own thread.
#pragma once
#include "engine/base/MainThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class TagForChildDirectedTreatment { NotSet, True, False };
enum class MaxAdContentRating { NotSet, G, PG, T, MA };
const char* ToString(MaxAdContentRating rating);

// Applies to every ad request made after it is set.
struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::NotSet;
  MaxAdContentRating maxAdContentRating = MaxAdContentRating::NotSet;
  std::vector<std::string> testDeviceIds;
};

// Builds a request configuration setting by setting.
class RequestConfigurationBuilder {
public:
  RequestConfigurationBuilder& SetTagForChildDirectedTreatment(TagForChildDirectedTreatment tag) {
    config_.tagForChildDirectedTreatment = tag;
    return *this;
  }
  RequestConfigurationBuilder& SetMaxAdContentRating(MaxAdContentRating rating) {
    config_.maxAdContentRating = rating;
    return *this;
  }
  RequestConfigurationBuilder& SetTestDeviceIds(std::vector<std::string> ids) {
    config_.testDeviceIds = std::move(ids);
    return *this;
  }
  RequestConfiguration build() const { return config_; }

private:
  RequestConfiguration config_;
};

// A plain ad request: no keywords, extras or other targeting.
struct AdRequest {};

enum class AdFormat { Banner, Interstitial };
const char* ToString(AdFormat format);

enum class AdPosition { Top, Bottom };

// A banner's size in density-independent pixels. A full-width size spans
// the screen; its height follows the screen's height class.
struct AdSize {
  enum class Kind { Fixed, FullWidth, AnchoredAdaptive };
  Kind kind = Kind::Fixed;
  int width = 320;  // dp (full width: the screen's width in dp)
  int height = 50;  // dp

  static AdSize Banner() { return {Kind::Fixed, 320, 50}; }
  bool operator==(const AdSize&) const = default;
};

struct InitializationStatus {
  bool ready = true;
};

// An event's argument: for the failure events the network's failure report
// ("LoadAdError(code: 3, message: No fill., domain: ...)"), empty otherwise,
// and the main-thread operation that the event's handling on the main
// thread is handed to (begun when the event fell due; a handler that hands
// nothing over leaves it to end empty).
struct AdEventArgs {
  std::string message;
  std::shared_ptr<PendingOperation> delivery;
};

// A multicast list of event handlers: added on the main thread, raised on
// the network's thread.
class AdEvent {
public:
  using Handler = std::function<void(const AdEventArgs&)>;
  void Add(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
  }
  AdEvent& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  void Raise(const AdEventArgs& args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h(args);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace engine
