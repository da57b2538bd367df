#pragma once
// The GPS route search on a road graph held in flat arrays: node positions, one-way links and
// their lengths, built once from the nodes.
//
// The search is label-correcting: the start node gets label 0 and goes into a first-in-first-out
// queue; each node taken from the queue offers its label plus the leg's straight length to every
// node it links to, and a node whose label drops (strictly) goes to the tail of the queue again,
// however often it is already there. Of two equally long ways the one found first stays, so the
// queue order decides ties. Leg lengths are the float distance of the two positions, worked out
// once when the graph is built: the same value the search would compute on the way.
#include <cstdint>
#include <vector>

#include "runtime/core/math.h"

namespace rh::game {

struct way_graph {
  std::vector<Vec3> pos;        // node positions, metres
  std::vector<uint32_t> first;  // links of node i: [first[i], first[i + 1])
  std::vector<uint32_t> to;     // target node of each link
  std::vector<float> len;       // straight length of each link, metres

  size_t size() const { return pos.size(); }
  // Builds the arrays from positions and per-node link lists (unknown targets are skipped).
  static way_graph Build(const std::vector<Vec3>& positions, const std::vector<std::vector<int>>& links);
};

// Scratch that one search fills and the next reuses.
struct way_search {
  std::vector<float> minrast;  // best way length from the start, +infinity when none
  std::vector<int32_t> last;   // predecessor on that way, -1 when none
  std::vector<uint32_t> queue;

  int32_t start = -1, target = -1;

  // Finds start (nearest to `from`) and target (nearest to `to`) by squared 3D distance, the
  // first in node order winning ties, and labels the graph from the start. False when the graph
  // has no nodes.
  bool Run(const way_graph& g, const Vec3& from, const Vec3& to);
  // The way from start to target, start first; empty when the target was not reached.
  std::vector<int32_t> Way() const;
};

// Index of the node nearest to p (squared 3D distance, the first of equals), -1 without nodes.
int32_t NearestNode(const way_graph& g, const Vec3& p);

}  // namespace rh::game
