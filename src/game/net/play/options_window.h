#pragma once
// The network play screen of the garage: the player's name, then hosting (server name, maximum
// players, tick rate, port) or joining (a LAN search listing the servers that answer within 3 s,
// or an address and port typed in), then off to the town with the mode chosen.
//
// MultiplayerOptionsWindow shows one of its four sub-windows by `state`; the buttons are bound
// in the scene by name, the six inputs change the settings as they are typed (a number that is
// not a 32-bit decimal integer logs "Wrong convert" and keeps the value). "Find local" turns
// itself off for 3 s of real time while a search listens. ServersScrollViewScript holds the
// lines of the servers found, ServerLineScript one line (a click fills the manual-join window).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/core/routine.h"

namespace rh {
class Button;
class InputField;
class RectTransform;
class Text;
}  // namespace rh

namespace rh::game::Multiplayer {

class ServerLineScript : public Behaviour<ServerLineScript> {
 public:
  std::string serverName;
  int32_t playersOnServer = 0;
  int32_t maxPlayers = 0;
  std::string iPAddress;
  int32_t port = 0;
  Ref<Text> ServerNameText, PlayersInfoText, IPAddressText, PortText;

  // Stores and shows the values: the name, "players/max", the address, the port.
  void Init(const std::string& serverName, int32_t playersOnServer, int32_t maxPlayers, const std::string& iPAddress,
            int32_t port);
  // Fills the manual-join window with this server's address and port and opens it.
  void OnClick();
  const char* TypeName() const override { return "ServerLineScript"; }
};

class ServersScrollViewScript : public Behaviour<ServersScrollViewScript> {
 public:
  static constexpr float kLineHeight = 70;  // canvas units
  Ref<GameObject> ContentObject;    // the scrolling content area
  Ref<GameObject> ServerLinePrefab;  // one line, cloned into the content
  std::vector<Ref<GameObject>> serverLinesList;

  void AddNewServerLine(const std::string& serverName, int32_t playersOnServer, int32_t maxPlayers,
                        const std::string& iPAddress, int32_t port);
  void ClearView();
  const char* TypeName() const override { return "ServersScrollViewScript"; }
};

class MultiplayerOptionsWindow : public Behaviour<MultiplayerOptionsWindow> {
 public:
  enum State : int32_t { Off = 0, Main = 1, StartServer = 2, ConnectToServer = 3, ConnectToServerManual = 4 };
  static inline Ref<MultiplayerOptionsWindow> Instance;
  // --net-screen: the window opens as soon as the garage starts.
  static inline bool openOnStart = false;

  Ref<GameObject> Root;
  int32_t state = Off;
  Ref<ServersScrollViewScript> serversScrollView;
  Ref<GameObject> MainWindow, StartServerWindow, ConnectToServerWindow, ConnectToServerManualWindow;
  Ref<InputField> UsernameInputField, IPAdressInputField, PortNumberInputField, ServerNameInputField,
      MaxPlayersInputField, TickRateInputField;
  Ref<Button> FindLocalServerButton;
  Ref<Text> MyAddressText;  // the device's own addresses, on the main window

  void OpenWindow();
  void CloseWindow();
  void UpdateWindows();
  void UpdateInputFields();

  void OnStartServeWindowButton();
  void OnConnectToServerWindowButton();
  void OnConnectToServerManualWindowButton();
  void OnBackButton();
  void OnGoToTownWithStartServerButton();
  void OnGoToTownWithConnectToServerButton();
  void OnFindLocalServerButton();
  void AddNewServerLineInServersScrollView(const std::string& serverName, int32_t playersOnServer, int32_t maxPlayers,
                                           const std::string& iPAddress, int32_t port);

  static const char* StateName(int32_t state);
  // The text as a 32-bit decimal integer (optional sign, blanks around), else nothing.
  static std::optional<int32_t> ParseInt(const std::string& text);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "MultiplayerOptionsWindow"; }

 private:
  Routine FindLocalServer();
  void GoToTown();
  void TranslateLabels();
  void Report() const;
  // Label texts and the table entry each shows.
  std::vector<std::pair<Ref<Text>, int>> labels_;
};

}  // namespace rh::game::Multiplayer
