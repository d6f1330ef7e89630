// Routes that services add to the application's own scheme, under paths no
// embedded asset uses ("/__file/<token>"). The scheme handler offers every
// request of the main view to them before it looks for an asset. Main
// thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

namespace tarnwick::shell::gtk {

// Answers the request (finishing it one way or another) and returns true,
// or returns false to leave it to the next route.
using SchemeRoute = std::function<bool(WebKitURISchemeRequest* request, std::string_view path)>;

inline std::vector<std::pair<std::string, SchemeRoute>>& scheme_routes() {
  static std::vector<std::pair<std::string, SchemeRoute>> routes;
  return routes;
}

inline void add_scheme_route(std::string prefix, SchemeRoute route) {
  scheme_routes().emplace_back(std::move(prefix), std::move(route));
}

inline bool route_scheme_request(WebKitURISchemeRequest* request, std::string_view path) {
  for (auto& [prefix, route] : scheme_routes()) {
    if (path.starts_with(prefix) && route(request, path)) return true;
  }
  return false;
}

}  // namespace tarnwick::shell::gtk
