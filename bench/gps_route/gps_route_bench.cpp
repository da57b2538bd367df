// The GPS route search: the label-correcting search with its first-in-first-out queue on the
// town's road graph and on a 100 x 100 grid, Boost's dijkstra_shortest_paths on the same graphs
// (the "ratio" counter is our time over Boost's, measured in the same run), and FindWay with its
// segment markers in a scene.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/navigation/minimap.h"
#include "game/navigation/minimap_checkpoints.h"
#include "game/navigation/minimap_gps.h"
#include "game/navigation/way_search.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/gui/rect_transform.h"

namespace {

using rh::Vec3;
using rh::game::way_graph;
using rh::game::way_search;

// links[i] lists the indices in pos that node i leads to, so both vectors must have the same
// length and order. from and to are free positions and need not lie on a node.
struct Case {
  std::vector<Vec3> pos;
  std::vector<std::vector<int>> links;
  Vec3 from{0}, to{0};
};

// The road graph as the generator wrote it into the town.
Case Town() {
  Case c;
  std::ifstream in(std::string(RH_CONTENT_DIR) + "/scenes/scene2.json");
  // Exceptions are off here, so a missing or malformed file yields a discarded value. The loop is
  // then skipped, graph stays null and the program exits with the message below.
  auto doc = nlohmann::json::parse(in, nullptr, false);
  std::map<std::string, int> index;
  const nlohmann::json* graph = nullptr;
  if (!doc.is_discarded())
    for (const auto& o : doc["objects"])
      if (o.value("name", "") == "RoadGraph") graph = &o;
  if (!graph) {
    std::fprintf(stderr, "no road graph in the town scene\n");
    std::exit(1);
  }
  // The first pass numbers every node before any link is resolved, because a node's next list may
  // name one that comes later in the file.
  for (const auto& n : (*graph)["children"]) {
    index["RoadGraph/" + n["name"].get<std::string>()] = static_cast<int>(c.pos.size());
    c.pos.push_back({n["position"][0].get<float>(), n["position"][1].get<float>(), n["position"][2].get<float>()});
  }
  // A node without the component still pushes an empty list, which keeps links parallel to pos. A
  // reference to an unknown name makes index.at throw.
  for (const auto& n : (*graph)["children"]) {
    std::vector<int> l;
    for (const auto& comp : n["components"])
      if (comp["type"] == "minimap_checkpoints")
        for (const auto& ref : comp["fields"]["next"]) l.push_back(index.at(ref.get<std::string>()));
    c.links.push_back(l);
  }
  // From the start in Maintown to the far end of Secondtown.
  c.from = {-404.5f, 0, -1396.9f};
  c.to = {1485, 0, 229};
  return c;
}

// 100 x 100 nodes 20 m apart, slightly uneven, linked to their four neighbours both ways.
Case Grid() {
  Case c;
  // The fixed seed repeats the same uneven grid on each run, so timings of separate runs stay
  // comparable.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> jitter(-3, 3);
  const int n = 100;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) c.pos.push_back({20.0f * x + jitter(rng), 0, 20.0f * z + jitter(rng)});
  // Sized before linking, since each step below also writes to the lists of nodes further on.
  c.links.resize(c.pos.size());
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Row-major index: x = 3, z = 2 gives 203, its right neighbour is 204 and the one in the
      // next row 303.
      int i = z * n + x;
      // Each pair is linked once, from its lower index, in both directions. The bound check keeps
      // node 99 from being joined to node 100, which starts the next row.
      if (x + 1 < n) c.links[static_cast<size_t>(i)].push_back(i + 1), c.links[static_cast<size_t>(i + 1)].push_back(i);
      if (z + 1 < n) c.links[static_cast<size_t>(i)].push_back(i + n), c.links[static_cast<size_t>(i + n)].push_back(i);
    }
  c.from = {0, 0, 0};
  c.to = {2000, 0, 2000};
  return c;
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;

// Both searches over one set of edges and weights, with their result buffers. g and bg are
// initialised from c, so c must stay declared before them.
struct Prepared {
  Case c;
  way_graph g;
  BoostGraph bg;
  way_search search;
  std::vector<float> dist;
  std::vector<BoostGraph::vertex_descriptor> pred;
  explicit Prepared(Case cs) : c(std::move(cs)), g(way_graph::Build(c.pos, c.links)), bg(c.pos.size()) {
    // The edges leaving u occupy the slots first[u] up to, but not including, first[u + 1] of to
    // and len.
    for (size_t u = 0; u < g.size(); ++u)
      for (uint32_t e = g.first[u]; e < g.first[u + 1]; ++e) boost::add_edge(u, g.to[e], g.len[e], bg);
    // Boost writes through raw pointers into these two, so they need one element per node before
    // the first Dijkstra call.
    dist.resize(g.size());
    pred.resize(g.size());
    // Both must find the same labels, else the comparison means nothing.
    search.Run(g, c.from, c.to);
    // Must follow a Run, which sets the start node that Dijkstra reads.
    Dijkstra();
    // The tolerance grows with the distance, as float rounding does: a label of 5000 may differ by
    // 0.01 + 0.05 = 0.06.
    for (size_t i = 0; i < g.size(); ++i)
      if (std::fabs(dist[i] - search.minrast[i]) > 1e-2f + 1e-5f * dist[i]) {
        std::fprintf(stderr, "labels differ at node %zu: %f against %f\n", i, search.minrast[i], dist[i]);
        std::exit(1);
      }
  }
  // Boost initialises the distance and predecessor maps itself on each call, so repeated calls
  // need no clearing in between.
  void Dijkstra() {
    boost::dijkstra_shortest_paths(bg, static_cast<size_t>(search.start),
                                   boost::predecessor_map(pred.data()).distance_map(dist.data()));
  }
};

// Built on the first call and then shared, so loading and the label check happen once and stay
// outside the timed loops.
Prepared& TownCase() {
  static Prepared p(Town());
  return p;
}
Prepared& GridCase() {
  static Prepared p(Grid());
  return p;
}

// Both searches run in each iteration, so a change in machine load affects both alike. The
// library's own time covers the pair; the separate times are only in the counters.
void Compare(benchmark::State& state, Prepared& p) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    p.search.Run(p.g, p.c.from, p.c.to);
    benchmark::DoNotOptimize(p.search.minrast.data());
    auto t1 = std::chrono::steady_clock::now();
    p.Dijkstra();
    benchmark::DoNotOptimize(p.dist.data());
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  // Summed seconds become microseconds per iteration: 0.5 s over 1000 iterations gives 500.
  const double n = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(p.g.size());
  state.counters["queued"] = static_cast<double>(p.search.queue.size());
  state.counters["ours_us"] = ours / n * 1e6;
  state.counters["boost_us"] = theirs / n * 1e6;
  // Below 1 means our search was the faster one.
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

void BM_SearchAndBoost_Town(benchmark::State& state) { Compare(state, TownCase()); }
void BM_SearchAndBoost_Grid(benchmark::State& state) { Compare(state, GridCase()); }
BENCHMARK(BM_SearchAndBoost_Town);
BENCHMARK(BM_SearchAndBoost_Grid);

// Only our search is in the loop, so here the library's reported time is the search's own.
void BM_Search_Town(benchmark::State& state) {
  Prepared& p = TownCase();
  for (auto _ : state) {
    p.search.Run(p.g, p.c.from, p.c.to);
    benchmark::DoNotOptimize(p.search.minrast.data());
  }
}
BENCHMARK(BM_Search_Town);

// FindWay in a scene: collecting labels back into the nodes and remaking the segment markers.
void BM_FindWay_Town(benchmark::State& state) {
  using namespace rh;
  using namespace rh::game;
  Engine::ResetForTests();
  const Case& c = TownCase().c;
  std::vector<minimap_checkpoints*> nodes;
  // Nodes are created in the order of pos, so nodes[i] matches links[i] in the pass that follows.
  for (const Vec3& p : c.pos) {
    GameObject* go = GameObject::Create("node");
    go->transform().SetPosition(p);
    nodes.push_back(go->AddComponent<minimap_checkpoints>());
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    for (int j : c.links[i]) nodes[i]->next.emplace_back(nodes[static_cast<size_t>(j)]);
  GameObject* cam = GameObject::Create("MainCamera");
  cam->transform().SetPosition(c.from);
  auto* map = cam->AddComponent<minimap>();
  GameObject* tmpl = GameObject::Create("gpsway");
  tmpl->AddComponent<RectTransform>();
  tmpl->SetActive(false);
  auto* gps = cam->AddComponent<minimap_gps>();
  gps->baseskript = map;
  gps->gpsway = tmpl;
  gps->father_gpsway = GameObject::Create("father_gpsway");
  gps->targetrealpos = c.to;
  for (auto _ : state) {
    gps->FindWay();
    Engine::RunFrame(0);  // the old markers go at the end of the frame
  }
  state.counters["segments"] = static_cast<double>(gps->arrgpsway.size());
  Engine::ResetForTests();
}
BENCHMARK(BM_FindWay_Town);

}  // namespace

// A written-out main instead of BENCHMARK_MAIN, so that the log is silenced before the first
// benchmark runs.
int main(int argc, char** argv) {
  rh::Log::SetQuiet(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
