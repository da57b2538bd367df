/*
 * Finds shortest ways over a road graph stored in flat arrays. Build packs the links, Run measures
 * the distance from the start to every reachable node, and Way reads the route back from the
 * predecessors Run left. Way therefore describes the latest Run, and nodes are plain indices
 * throughout.
 */
#include "game/navigation/way_search.h"

#include <limits>

namespace rh::game {

// Links of node i occupy first[i] up to first[i + 1] in to and len. Links {1, 2}, {} and {0} give
// first = 0, 2, 2, 3; the closing entry lets the last node be read like the others. Targets out of
// range are dropped.
way_graph way_graph::Build(const std::vector<Vec3>& positions, const std::vector<std::vector<int>>& links) {
  way_graph g;
  g.pos = positions;
  g.first.reserve(positions.size() + 1);
  for (size_t i = 0; i < positions.size(); ++i) {
    g.first.push_back(static_cast<uint32_t>(g.to.size()));
    if (i >= links.size()) continue;
    for (int j : links[i]) {
      if (j < 0 || static_cast<size_t>(j) >= positions.size()) continue;
      g.to.push_back(static_cast<uint32_t>(j));
      g.len.push_back(glm::distance(positions[i], positions[static_cast<size_t>(j)]));
    }
  }
  g.first.push_back(static_cast<uint32_t>(g.to.size()));
  return g;
}

namespace {
float Squared(const Vec3& a, const Vec3& b) {
  Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

int32_t NearestNode(const way_graph& g, const Vec3& p) {
  int32_t best = -1;
  float bestD = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < g.size(); ++i) {
    float d = Squared(g.pos[i], p);
    // The first node is taken unconditionally, and on equal distances the lower index wins.
    if (best < 0 || d < bestD) {
      best = static_cast<int32_t>(i);
      bestD = d;
    }
  }
  return best;
}

bool way_search::Run(const way_graph& g, const Vec3& from, const Vec3& to) {
  const size_t n = g.size();
  minrast.assign(n, std::numeric_limits<float>::infinity());
  last.assign(n, -1);
  queue.clear();
  start = target = -1;
  if (n == 0) return false;
  // One walk finds both ends.
  float ds = 0, dt = 0;
  for (size_t i = 0; i < n; ++i) {
    float a = Squared(g.pos[i], from), b = Squared(g.pos[i], to);
    if (start < 0 || a < ds) start = static_cast<int32_t>(i), ds = a;
    if (target < 0 || b < dt) target = static_cast<int32_t>(i), dt = b;
  }
  minrast[static_cast<size_t>(start)] = 0;
  queue.push_back(static_cast<uint32_t>(start));
  // A node is queued again whenever a shorter way to it turns up, so the queue can outgrow the
  // node count and distances are final only when it runs out.
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t u = queue[head];
    const float mu = minrast[u];
    for (uint32_t e = g.first[u]; e < g.first[u + 1]; ++e) {
      const uint32_t v = g.to[e];
      const float d = mu + g.len[e];
      // The strict comparison ends the search: equal ways, including loops of zero length, queue
      // nothing.
      if (d < minrast[v]) {
        minrast[v] = d;
        last[v] = static_cast<int32_t>(u);
        queue.push_back(v);
      }
    }
  }
  return true;
}

std::vector<int32_t> way_search::Way() const {
  std::vector<int32_t> way;
  if (target < 0) return way;
  // A target without a predecessor was not reached, unless it is the start itself, whose way is
  // that single node.
  if (target != start && last[static_cast<size_t>(target)] < 0) return way;
  // Walks from the target back to the start, hence the reversal on return.
  for (int32_t k = target; k >= 0; k = k == start ? -1 : last[static_cast<size_t>(k)]) {
    way.push_back(k);
    if (way.size() > last.size()) return {};  // never: predecessors form a tree
  }
  return {way.rbegin(), way.rend()};
}

}  // namespace rh::game
