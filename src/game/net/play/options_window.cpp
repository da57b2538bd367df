/*
 * Drives the network play screen of the garage: its windows, input fields, translated labels and
 * list of found servers. The state field decides what is visible; button handlers change it and
 * call UpdateWindows, which shows the matching window and refills the inputs. Input listeners
 * write edits straight into MultiplayerValues, so the town later reads its settings from there and
 * not from the screen. A search goes out through ClientComponent, and its answers return as lines
 * whose click fills in the address and port. The screen ends by setting the mode and leaving for
 * the town.
 */
#include "game/net/play/options_window.h"

#include <cerrno>
#include <cstdlib>
#include <cctype>

#include "game/net/multiplayer_values.h"
#include "game/net/network_window.h"
#include "game/net/play/discovery.h"
#include "game/net/play/net_objects.h"
#include "game/net/play/net_telemetry.h"
#include "game/vehicle/car_links.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/gui/widgets.h"

namespace rh::game::Multiplayer {

namespace {

// The trailing space is part of the marker: whatever follows it is parsed as the entry number.
constexpr const char* kMarker = "string_from_language ";
// The position in the list below is the entry number minus this, so the 18 texts cover entries 47
// to 64 and their order must not change.
constexpr int kFirstEntry = 47;
// English texts of the entries the screen shows, until the localization says otherwise.
constexpr const char* kEnglish[] = {"Multiplayer\r\n(BETA)",
                                    "Back",
                                    "Your name:",
                                    "Enter your name...",
                                    "Start server",
                                    "Connect to server",
                                    "IP Address:",
                                    "Enter IP Address...",
                                    "Port:",
                                    "Enter port number...",
                                    "Tickrate:",
                                    "Find local",
                                    "Manualy",
                                    "Server name:",
                                    "Max players:",
                                    "Enter server name...",
                                    "Enter max players...",
                                    "Enter tickrate..."};

// Accepts an empty reference, and calls SetActive just on a change, so refreshing the windows
// leaves alone a panel that is already right.
void Show(const Ref<GameObject>& go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}

// A missing text object gives JSON null, which keeps it apart from an empty text.
nlohmann::ordered_json TextOf(const Ref<Text>& t) { return t ? nlohmann::ordered_json(t->text) : nlohmann::ordered_json(); }

}  // namespace

// --- ServerLineScript ---

void ServerLineScript::Init(const std::string& name, int32_t players, int32_t max, const std::string& address,
                            int32_t p) {
  // The values are kept as well as shown, because OnClick needs the address and port as data. The
  // labels are optional.
  serverName = name;
  playersOnServer = players;
  maxPlayers = max;
  iPAddress = address;
  port = p;
  if (ServerNameText) ServerNameText->text = serverName;
  // Three players on a server for eight read as "3/8".
  if (PlayersInfoText) PlayersInfoText->text = std::to_string(playersOnServer) + "/" + std::to_string(maxPlayers);
  if (IPAddressText) IPAddressText->text = iPAddress;
  if (PortText) PortText->text = std::to_string(port);
}

void ServerLineScript::OnClick() {
  MultiplayerValues& v = MultiplayerValues::Instance();
  // The settings must be written before UpdateWindows, which copies them into the inputs of the
  // manual window; the other way round it would show the previous address. The player still has to
  // confirm there, as a click does not join.
  v.IPAddress = iPAddress;
  v.PortNumber = port;
  if (MultiplayerOptionsWindow* w = MultiplayerOptionsWindow::Instance.get()) {
    w->state = MultiplayerOptionsWindow::ConnectToServerManual;
    w->UpdateWindows();
  }
}

// --- ServersScrollViewScript ---

void ServersScrollViewScript::AddNewServerLine(const std::string& serverName, int32_t playersOnServer,
                                               int32_t maxPlayers, const std::string& iPAddress, int32_t port) {
  if (!ContentObject || !ServerLinePrefab) return;
  // The number of lines before this one is added. For the third line n is 2, so it sits at -2.5
  // line heights, the middle of its slot, and the content grows to 3 line heights.
  const float n = static_cast<float>(serverLinesList.size());
  GameObject* line = GameObject::Instantiate(ServerLinePrefab.get(), &ContentObject->transform());
  line->SetName(ServerLinePrefab->name());
  // Shows the line even when the template itself is kept inactive.
  line->SetActive(true);
  if (auto* script = line->GetComponent<ServerLineScript>())
    script->Init(serverName, playersOnServer, maxPlayers, iPAddress, port);
  if (auto* rect = line->GetComponent<RectTransform>())
    rect->anchoredPosition.y = (n + 0.5f) * -kLineHeight;
  if (auto* content = ContentObject->GetComponent<RectTransform>())
    content->sizeDelta = Vec2(0, (n + 1) * kLineHeight);
  // Added last, since the position above counts the lines already in the list.
  serverLinesList.push_back(line);
}

void ServersScrollViewScript::ClearView() {
  for (const Ref<GameObject>& line : serverLinesList)
    if (line) GameObject::Destroy(line.get());
  // Emptying the list also restarts the layout, as the next line takes its position from the
  // list's size.
  serverLinesList.clear();
  if (ContentObject)
    if (auto* content = ContentObject->GetComponent<RectTransform>()) content->sizeDelta = Vec2(0, 0);
}

// --- MultiplayerOptionsWindow ---

std::optional<int32_t> MultiplayerOptionsWindow::ParseInt(const std::string& text) {
  // Accepts blanks around the number, one optional sign and decimal digits, and nothing else: "
  // +42 " gives 42, while "", "-" and "4x" give no value.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string s = text.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  // Index of the first digit. When it equals the length, the text is a lone sign.
  size_t digits = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (digits == s.size()) return std::nullopt;
  for (size_t i = digits; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  // strtoll reports overflow through errno and does not reset it on success, so it is cleared
  // first. The range test then catches numbers that fit a long long but not an int32_t, such as
  // 3000000000.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

const char* MultiplayerOptionsWindow::StateName(int32_t s) {
  switch (s) {
    case Off: return "Off";
    case Main: return "Main";
    case StartServer: return "StartServer";
    case ConnectToServer: return "ConnectToServer";
    case ConnectToServerManual: return "ConnectToServerManual";
    default: return "?";
  }
}

void MultiplayerOptionsWindow::Awake() {
  // The newest window wins. The old one's OnDestroy finds that Instance is no longer itself and
  // leaves the new hook alone.
  if (Instance && Instance.get() != this) GameObject::Destroy(static_cast<Component*>(Instance.get()));
  Instance = this;
  state = Off;
  Show(Root, false);
  // Clears the mode of an earlier game. Unless a new mode is chosen, EnterInMultiplayerController
  // finds None in the town and does nothing.
  MultiplayerValues::Mode = MultiplayerMode::None;
  // The hook captures nothing and looks up Instance when it runs, so it does not hold on to a
  // window that has been replaced.
  network_play_links::open = [] {
    if (Instance) Instance->OpenWindow();
  };
  // Builds a listener for one integer setting, chosen by member pointer. The listener captures by
  // value because it outlives this call. Text that does not parse, such as an emptied field or a
  // lone "-" while typing, leaves the last good value in place.
  auto number = [](int32_t MultiplayerValues::*field, bool save) {
    return [field, save](const std::string& text) {
      std::optional<int32_t> v = ParseInt(text);
      if (!v) {
        Log::Warning("Wrong convert");
        return;
      }
      MultiplayerValues& values = MultiplayerValues::Instance();
      values.*field = *v;
      if (save) values.SaveValues();
    };
  };
  // The counterpart for text settings, which takes any text as it is, the empty one included.
  auto words = [](std::string MultiplayerValues::*field, bool save) {
    return [field, save](const std::string& text) {
      MultiplayerValues& values = MultiplayerValues::Instance();
      values.*field = text;
      if (save) values.SaveValues();
    };
  };
  // The listeners with the save flag belong to the three settings that SaveValues stores. Address,
  // port and tick rate are changed for this run alone.
  if (UsernameInputField) UsernameInputField->onValueChanged.AddListener(words(&MultiplayerValues::Username, true));
  if (IPAdressInputField) IPAdressInputField->onValueChanged.AddListener(words(&MultiplayerValues::IPAddress, false));
  if (PortNumberInputField)
    PortNumberInputField->onValueChanged.AddListener(number(&MultiplayerValues::PortNumber, false));
  if (ServerNameInputField)
    ServerNameInputField->onValueChanged.AddListener(words(&MultiplayerValues::ServerName, true));
  if (MaxPlayersInputField)
    MaxPlayersInputField->onValueChanged.AddListener(number(&MultiplayerValues::MaxPlayers, true));
  if (TickRateInputField) TickRateInputField->onValueChanged.AddListener(number(&MultiplayerValues::TickRate, false));
  // Labels carry "string_from_language N": remember which entry each shows.
  if (Root)
    for (Text* t : Root->GetComponentsInChildren<Text>(true)) {
      // rfind with position 0 is a prefix test. The entry numbers must be collected now, inactive
      // labels included, because TranslateLabels overwrites the marker text and the number could
      // not be read again.
      if (t->text.rfind(kMarker, 0) != 0) continue;
      std::optional<int32_t> entry = ParseInt(t->text.substr(std::char_traits<char>::length(kMarker)));
      if (entry) labels_.emplace_back(t, *entry);
    }
}

void MultiplayerOptionsWindow::Start() {
  // The flag is static and is not cleared here, so a window started later in the same run opens
  // too.
  if (openOnStart) OpenWindow();
}

void MultiplayerOptionsWindow::OnDestroy() {
  if (Instance.get() == this) {
    Instance = nullptr;
    network_play_links::open = nullptr;
  }
}

void MultiplayerOptionsWindow::TranslateLabels() {
  for (auto& [text, entry] : labels_) {
    // The label may have been destroyed since Awake collected it.
    if (!text) continue;
    // Entry 50 gives index 3, "Enter your name...". An entry outside the list is still looked up,
    // but with an empty fallback.
    const int i = entry - kFirstEntry;
    const bool known = i >= 0 && i < static_cast<int>(std::size(kEnglish));
    text->text = interface_texts::Get(entry, known ? kEnglish[i] : "");
  }
}

void MultiplayerOptionsWindow::OpenWindow() {
  NoteNetworkUse();
  // CloseWindow sets this back to 0, so opening and closing must stay paired.
  options_page::ind = 999;
  TranslateLabels();
  if (MyAddressText) {
    std::string list;
    // Loopback is left out because other devices cannot reach it; it is shown when the device has
    // no other address. Two addresses a and b read as "IP: a, b".
    for (const LocalAddress& a : Discovery::DeviceAddresses())
      if (a.address != "127.0.0.1") list += (list.empty() ? "" : ", ") + a.address;
    MyAddressText->text = "IP: " + (list.empty() ? std::string("127.0.0.1") : list);
  }
  Show(Root, true);
  // Must be set before UpdateWindows, which works out from it what to show.
  state = Main;
  UpdateWindows();
}

void MultiplayerOptionsWindow::CloseWindow() {
  // Does not touch state; the callers set it to Off first.
  options_page::ind = 0;
  Show(Root, false);
}

// Visibility follows from state alone, so at most one of the four windows is shown and Off hides
// them all. The inputs are refilled last, which brings settings changed elsewhere, such as by a
// click on a server line, onto the screen.
void MultiplayerOptionsWindow::UpdateWindows() {
  Show(MainWindow, state == Main);
  Show(StartServerWindow, state == StartServer);
  Show(ConnectToServerWindow, state == ConnectToServer);
  Show(ConnectToServerManualWindow, state == ConnectToServerManual);
  // The port input serves hosting and joining by address alike.
  if (PortNumberInputField)
    Show(Ref<GameObject>(PortNumberInputField->gameObject()), state == StartServer || state == ConnectToServerManual);
  UpdateInputFields();
}

void MultiplayerOptionsWindow::UpdateInputFields() {
  const MultiplayerValues& v = MultiplayerValues::Instance();
  // Copies: setting an input runs its handler, which writes the settings.
  const std::string username = v.Username, address = v.IPAddress, serverName = v.ServerName;
  const int32_t port = v.PortNumber, maxPlayers = v.MaxPlayers, tickRate = v.TickRate;
  if (UsernameInputField) UsernameInputField->SetText(username);
  if (IPAdressInputField) IPAdressInputField->SetText(address);
  if (PortNumberInputField) PortNumberInputField->SetText(std::to_string(port));
  if (ServerNameInputField) ServerNameInputField->SetText(serverName);
  if (MaxPlayersInputField) MaxPlayersInputField->SetText(std::to_string(maxPlayers));
  if (TickRateInputField) TickRateInputField->SetText(std::to_string(tickRate));
}

void MultiplayerOptionsWindow::OnStartServeWindowButton() {
  state = StartServer;
  UpdateWindows();
}

void MultiplayerOptionsWindow::OnConnectToServerWindowButton() {
  state = ConnectToServer;
  UpdateWindows();
}

void MultiplayerOptionsWindow::OnConnectToServerManualWindowButton() {
  state = ConnectToServerManual;
  UpdateWindows();
}

// Steps back one level: manual connection to the server list, the list or the hosting window to
// the main window, and the main window to closed. In Off it does nothing.
void MultiplayerOptionsWindow::OnBackButton() {
  switch (state) {
    case Main:
      state = Off;
      CloseWindow();
      // Returns early, since CloseWindow has hidden the root and there is no window left to
      // switch.
      return;
    case StartServer:
    case ConnectToServer: state = Main; break;
    case ConnectToServerManual: state = ConnectToServer; break;
    default: return;
  }
  UpdateWindows();
}

// Callers must set the mode first, because the town reads it in its first frame.
void MultiplayerOptionsWindow::GoToTown() {
  if (network_play_links::goToTown) {
    network_play_links::goToTown();
  } else {
    // No main menu in this garage: leave for the town directly.
    options_page::ind = 999;
    SceneManager::LoadScene(2);
  }
}

void MultiplayerOptionsWindow::OnGoToTownWithStartServerButton() {
  // CloseWindow must come before GoToTown: it resets options_page::ind to 0, and the direct way to
  // the town sets that again.
  state = Off;
  CloseWindow();
  MultiplayerValues::Mode = MultiplayerMode::Server;
  GoToTown();
}

void MultiplayerOptionsWindow::OnGoToTownWithConnectToServerButton() {
  state = Off;
  CloseWindow();
  // No address is passed on: the input listeners or a clicked server line have already put it in
  // MultiplayerValues, where the town's join reads it.
  MultiplayerValues::Mode = MultiplayerMode::Client;
  GoToTown();
}

void MultiplayerOptionsWindow::OnFindLocalServerButton() {
  // A click while a search runs finds the button off; one click is one search.
  if (FindLocalServerButton && !FindLocalServerButton->interactable) return;
  StartRoutine(FindLocalServer());
}

// A coroutine that makes up one search. It clears the old lines before asking, so that the list
// holds answers to this search, and it runs its course even when there is no client to ask.
Routine MultiplayerOptionsWindow::FindLocalServer() {
  if (FindLocalServerButton) FindLocalServerButton->interactable = false;
  if (serversScrollView) serversScrollView->ClearView();
  if (ClientComponent* c = ClientComponent::Instance.get()) c->FindServer();
  // Matches the 3 seconds in which answers are taken, and counts real time, so a standing game
  // clock does not keep the button off.
  co_await WaitRealSeconds{3};
  // Checked again because the button may have been destroyed during the wait.
  if (FindLocalServerButton) FindLocalServerButton->interactable = true;
}

// Called from the answer callback set in ClientComponent::FindServer, which finds the window
// through Instance at that moment.
void MultiplayerOptionsWindow::AddNewServerLineInServersScrollView(const std::string& serverName,
                                                                   int32_t playersOnServer, int32_t maxPlayers,
                                                                   const std::string& iPAddress, int32_t port) {
  if (serversScrollView) serversScrollView->AddNewServerLine(serverName, playersOnServer, maxPlayers, iPAddress, port);
}

void MultiplayerOptionsWindow::Update() { Report(); }

void MultiplayerOptionsWindow::Report() const {
  // Silent until network play has been used, so a garage visit without it adds nothing to the
  // telemetry.
  if (!Telemetry::enabled() || !NetworkInUse()) return;
  nlohmann::ordered_json screen;
  screen["state"] = StateName(state);
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  if (serversScrollView) {
    for (const Ref<GameObject>& line : serversScrollView->serverLinesList) {
      // Lines destroyed from elsewhere leave an empty reference in the list.
      if (!line) continue;
      const ServerLineScript* s = line->GetComponent<ServerLineScript>();
      const RectTransform* r = line->GetComponent<RectTransform>();
      nlohmann::ordered_json l;
      l["name"] = s ? TextOf(s->ServerNameText) : nlohmann::ordered_json();
      l["players"] = s ? TextOf(s->PlayersInfoText) : nlohmann::ordered_json();
      l["ip"] = s ? TextOf(s->IPAddressText) : nlohmann::ordered_json();
      l["port"] = s ? TextOf(s->PortText) : nlohmann::ordered_json();
      l["y"] = r ? r->anchoredPosition.y : 0.0f;
      lines.push_back(std::move(l));
    }
    if (serversScrollView->ContentObject)
      if (const auto* c = serversScrollView->ContentObject->GetComponent<RectTransform>())
        screen["content"] = {c->sizeDelta.x, c->sizeDelta.y};
  }
  // Present even without a scroll view, then as an empty array. "content" and "find", by contrast,
  // are left out when their object is missing.
  screen["lines"] = std::move(lines);
  if (FindLocalServerButton) screen["find"] = FindLocalServerButton->interactable;
  screen["myAddress"] = TextOf(MyAddressText);
  const MultiplayerValues& v = MultiplayerValues::Instance();
  // Braced pairs that start with a string make the JSON library build an object; an entry of
  // another shape would turn the whole value into an array.
  screen["values"] = {{"username", v.Username}, {"ip", v.IPAddress},          {"port", v.PortNumber},
                      {"serverName", v.ServerName}, {"maxPlayers", v.MaxPlayers}, {"tickRate", v.TickRate},
                      {"mode", static_cast<int>(MultiplayerValues::Mode)}};
  Telemetry::Set("net.screen", std::move(screen));
}

}  // namespace rh::game::Multiplayer
