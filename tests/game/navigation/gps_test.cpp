// The GPS search on the road graph: one-way links, labels improved later, ties, single and
// unreachable nodes, clearing, and random graphs against a textbook shortest-path search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <random>

#include "game/navigation/way_search.h"
#include "nav_fixture.h"
#include "runtime/core/engine.h"

namespace rh::game::testing {
namespace {

using V = std::vector<size_t>;

// Route() gives the nodes as indices in the order of the Node calls, from the start to the target.
TEST_F(NavTest, OneWayLinkIsFollowedOnlyItsWay) {
  // A → B directly; back from B only round through C.
  Node({0, 0, 0}), Node({10, 0, 0}), Node({5, 0, 30});
  Link(0, 1), Link(1, 2), Link(2, 0);
  Finder({0, 0, 0});
  Way({10, 0, 0});
  EXPECT_EQ(Route(), (V{0, 1}));
  // The search starts at the node nearest the map object, so moving it here makes node 1 the
  // start.
  map->transform().SetPosition({10, 0, 0});
  Way({0, 0, 0});
  EXPECT_EQ(Route(), (V{1, 2, 0}));
  // Markers stand for legs, so there is one fewer than there are nodes.
  EXPECT_EQ(gps->arrgpsway.size(), 2u);
}

// B costs 10 + 14.14 = 24.14 and the way over A and C about 10.003. A search that fixed a node's
// label on first reaching it would keep the longer way.
TEST_F(NavTest, ALabelImprovedLaterReplacesTheFirstWay) {
  // The queue reaches X first over B (two legs, 24 m), then over A and C (three legs, 10 m).
  Node({0, 0, 0});         // 0 S
  Node({3, 0, 0.1f});      // 1 A
  Node({0, 0, 10});        // 2 B
  Node({6, 0, 0.1f});      // 3 C
  Node({10, 0, 0});        // 4 X
  Link(0, 1), Link(0, 2), Link(1, 3), Link(2, 4), Link(3, 4);
  Finder();
  Way({10, 0, 0});
  EXPECT_EQ(Route(), (V{0, 1, 3, 4}));
  // The link back has to change together with the length, as the route is read from these links.
  EXPECT_EQ(nodes[4]->last.get(), nodes[3]);
  float direct = glm::distance(Vec3(0), Vec3(3, 0, 0.1f)) + glm::distance(Vec3(3, 0, 0.1f), Vec3(6, 0, 0.1f)) +
                 glm::distance(Vec3(6, 0, 0.1f), Vec3(10, 0, 0));
  // The legs are added from the start outwards, as the labels grow, so float rounding stays within
  // the few units allowed.
  EXPECT_FLOAT_EQ(nodes[4]->minrast, direct);
  EXPECT_EQ(nodes[0]->minrast, 0);
  // The start has no node before it, which is where a walk back along last ends.
  EXPECT_EQ(nodes[0]->last.get(), nullptr);
}

// Both ways measure 7.07 + 7.07, so a label may be replaced by a strictly shorter one but not by
// an equal one.
TEST_F(NavTest, OfEqualWaysTheOneFoundFirstStays) {
  struct row {
    bool aFirst;
    V route;
  };
  for (const row& r : {row{true, {0, 1, 3}}, row{false, {0, 2, 3}}}) {
    Engine::ResetForTests();
    // The fixture's list would otherwise keep the first round's nodes and shift the indices that
    // Link and Route use.
    nodes.clear();
    Node({0, 0, 0}), Node({5, 0, 5}), Node({5, 0, -5}), Node({10, 0, 0});
    // The order of the start node's links is the one difference between the rounds, and it decides
    // which middle node is reached first.
    if (r.aFirst) Link(0, 1), Link(0, 2);
    else Link(0, 2), Link(0, 1);
    Link(1, 3), Link(2, 3);
    Finder();
    Way({10, 0, 0});
    EXPECT_EQ(Route(), r.route) << "A first: " << r.aFirst;
  }
}

// Starting from node 1 would give 1, 0, 2, and aiming at node 3 would give 0, 2, 3, so the one
// route checks both choices. Node 2 is 3 m from the target, node 3 is 50 m.
TEST_F(NavTest, NearestNodesByHeightTooAndTheEarlierOfEquals) {
  // Nodes 0 and 1 are equally near the centre: the earlier starts. Node 3 lies under the target
  // in plan but 50 m higher, so node 2 is the target.
  Node({-5, 0, 0}), Node({5, 0, 0}), Node({100, 0, 3}), Node({100, 50, 0});
  Both(0, 1), Both(2, 3), Both(0, 2);
  Finder({0, 0, 0});
  Way({100, 0, 0});
  EXPECT_EQ(Route(), (V{0, 2}));
}

TEST_F(NavTest, TargetAtTheStartNodeGivesOneNodeAndNoSegments) {
  Node({0, 0, 0}), Node({50, 0, 0});
  Both(0, 1);
  Finder({1, 0, 1});
  Way({50, 0, 0});
  // A marker must exist first, so that the empty list below shows the old one being dropped.
  ASSERT_EQ(gps->arrgpsway.size(), 1u);
  Way({-3, 0, 2});
  EXPECT_EQ(Route(), (V{0}));
  EXPECT_TRUE(gps->arrgpsway.empty());
}

// There is no limit on how far the nearest node may be: start and target both fall on node 0,
// however distant they are.
TEST_F(NavTest, AGraphOfOneNodeGivesARouteOfThatNode) {
  Node({3, 0, 3});
  Finder({-50, 0, 0});
  Way({900, 0, 900});
  EXPECT_EQ(Route(), (V{0}));
  EXPECT_TRUE(gps->arrgpsway.empty());
  EXPECT_EQ(nodes[0]->minrast, 0);
}

TEST_F(NavTest, UnreachableTargetOrNoNodesKeepTheRoute) {
  Node({0, 0, 0}), Node({20, 0, 0}), Node({40, 0, 0});
  Link(0, 1), Link(1, 0), Link(2, 1);  // nothing leads to node 2
  Finder();
  Way({20, 0, 0});
  ASSERT_EQ(Route(), (V{0, 1}));
  // The address is kept to show that a failed search leaves the very same marker, not an equal new
  // one.
  RectTransform* marker = gps->arrgpsway.at(0).get();
  Way({40, 0, 0});
  EXPECT_EQ(Route(), (V{0, 1}));
  ASSERT_EQ(gps->arrgpsway.size(), 1u);
  EXPECT_EQ(gps->arrgpsway[0].get(), marker);

  Engine::ResetForTests();
  // With no nodes there is no start either, so the route stays as empty as it began.
  nodes.clear();
  Finder();
  Way({40, 0, 0});
  EXPECT_TRUE(gps->arrpointofway.empty());
  EXPECT_TRUE(gps->arrgpsway.empty());
}

TEST_F(NavTest, ClearWayLeavesOneNodeNoMarkersAndNoTarget) {
  Node({0, 0, 0}), Node({25, 0, 0}), Node({50, 0, 0});
  Both(0, 1), Both(1, 2);
  // Node 2 is nearest to 49, so the route runs 2, 1, 0, and what ClearWay leaves is its start.
  Finder({49, 0, 0});
  Way({0, 0, 0});
  ASSERT_EQ(gps->arrgpsway.size(), 2u);
  // The object is fetched before ClearWay, which empties the list it is reached through.
  GameObject* old = gps->arrgpsway[0]->gameObject();
  gps->ClearWay();
  // The far point on all three axes stands for having no target.
  EXPECT_EQ(gps->targetrealpos, Vec3(1000000));
  EXPECT_TRUE(gps->arrgpsway.empty());
  EXPECT_EQ(Route(), (V{2}));
  EXPECT_TRUE(old->markedForDestroy());
}

TEST_F(NavTest, SegmentMarkersAreMadeFromTheTemplateUnderTheirParent) {
  Node({0, 0, 0}), Node({25, 0, 0}), Node({50, 0, 0});
  Both(0, 1), Both(1, 2);
  Finder();
  Way({50, 0, 0});
  ASSERT_EQ(gps->arrgpsway.size(), 2u);
  for (auto& m : gps->arrgpsway) {
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->gameObject()->activeInHierarchy());
    EXPECT_EQ(m->transform().parent(), &gps->father_gpsway->transform());
  }
}

// --- random graphs ---

struct Textbook {
  // Shortest distance from the start by node index; infinity means that the node cannot be
  // reached.
  std::vector<double> dist;
};

// Dijkstra in double precision over the same links.
Textbook Dijkstra(const way_graph& g, uint32_t s) {
  Textbook t;
  t.dist.assign(g.size(), std::numeric_limits<double>::infinity());
  using Item = std::pair<double, uint32_t>;
  // std::greater turns the queue round, so the nearest node comes out first.
  std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
  t.dist[s] = 0;
  q.push({0, s});
  while (!q.empty()) {
    auto [d, u] = q.top();
    q.pop();
    // Improved nodes are pushed again rather than moved within the queue, so older, longer entries
    // turn up later and are skipped.
    if (d > t.dist[u]) continue;
    // The links of node u fill to[first[u]] up to, but not including, to[first[u + 1]], so first
    // holds one entry more than there are nodes.
    for (uint32_t e = g.first[u]; e < g.first[u + 1]; ++e) {
      uint32_t v = g.to[e];
      double nd = d + glm::distance(glm::dvec3(g.pos[u]), glm::dvec3(g.pos[v]));
      if (nd < t.dist[v]) t.dist[v] = nd, q.push({nd, v});
    }
  }
  return t;
}

TEST(WaySearch, AgreesWithATextbookSearchOnAThousandRandomGraphs) {
  std::mt19937 rng(1234);
  // One search object serves all the graphs, so labels left over from a larger graph would show up
  // as errors.
  way_search s;
  for (int graph = 0; graph < 1000; ++graph) {
    const int n = 1 + static_cast<int>(rng() % 40);
    std::uniform_real_distribution<float> coord(-500, 500);
    std::vector<Vec3> pos;
    for (int i = 0; i < n; ++i) pos.push_back({coord(rng), coord(rng) * 0.05f, coord(rng)});
    std::vector<std::vector<int>> links(static_cast<size_t>(n));
    const int edges = static_cast<int>(rng() % static_cast<unsigned>(3 * n + 1));
    // Self-links and repeated links can come up; lengths are not negative, so they cannot shorten
    // a way.
    for (int e = 0; e < edges; ++e) links[rng() % static_cast<unsigned>(n)].push_back(static_cast<int>(rng() % static_cast<unsigned>(n)));
    way_graph g = way_graph::Build(pos, links);
    Vec3 from(coord(rng), 0, coord(rng)), to(coord(rng), 0, coord(rng));
    // Run succeeds even when the target cannot be reached; that case shows in an empty Way().
    ASSERT_TRUE(s.Run(g, from, to));
    Textbook t = Dijkstra(g, static_cast<uint32_t>(s.start));
    for (int i = 0; i < n; ++i) {
      size_t k = static_cast<size_t>(i);
      // Infinity is handled apart, because the difference of two infinities is NaN and would fail
      // the comparison below.
      if (std::isinf(t.dist[k])) {
        EXPECT_TRUE(std::isinf(s.minrast[k])) << "graph " << graph << " node " << i;
        continue;
      }
      // The labels are float sums, so the tolerance grows with the length: at 1000 m it is 0.011.
      EXPECT_NEAR(s.minrast[k], t.dist[k], 1e-3 + t.dist[k] * 1e-5) << "graph " << graph << " node " << i;
    }
    // The way walks existing links from the start to the target, as long as its label.
    std::vector<int32_t> way = s.Way();
    if (std::isinf(t.dist[static_cast<size_t>(s.target)])) {
      EXPECT_TRUE(way.empty());
      continue;
    }
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(way.front(), s.start);
    EXPECT_EQ(way.back(), s.target);
    double length = 0;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
      const auto& l = links[static_cast<size_t>(way[i])];
      // The link is looked up in its own direction, so a way that runs against a one-way link
      // fails.
      EXPECT_NE(std::find(l.begin(), l.end(), way[i + 1]), l.end()) << "graph " << graph;
      length += glm::distance(glm::dvec3(pos[static_cast<size_t>(way[i])]), glm::dvec3(pos[static_cast<size_t>(way[i + 1])]));
    }
    EXPECT_NEAR(length, t.dist[static_cast<size_t>(s.target)], 1e-3 + length * 1e-5) << "graph " << graph;
  }
}

}  // namespace
}  // namespace rh::game::testing
