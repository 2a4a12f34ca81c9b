// gauge_states.h - every gauge in the states that show what it is made of
// (needles at the ends and the middle of their scales, readouts on, flags
// in view, knobs and drums in between), as panelhost's gauge steps
// (--set, --set-int, --click, --fail ...), so that each state can be
// reproduced with `panelhost render --module ... --gauge ...`. The contact
// sheets and the gauge pages draw the same states.
#pragma once

#include <vector>

namespace tools {

struct State {
    const char* name;
    const char* steps;  // panelhost gauge steps, blank-separated
};

struct Sheet {
    const char* module;
    const char* gauge;
    std::vector<State> states;
};

// Manifold pressures in the host's unit, 70.7264 psf to the inch.
inline const std::vector<Sheet> kSheets = {
    {"Kestrum",
     "Vsi",
     {{"0", "--set 65=0"},
      {"+1000 ft/min", "--set 65=1300.3901"},
      {"-500 ft/min", "--set 65=-650.195"},
      {"+2000 (stop)", "--set 65=9999"}}},
    {"Kestrum",
     "Asi",
     {{"0 kt", "--set 61=0"},
      {"40 kt", "--set 61=40"},
      {"100 kt, readout", "--set 61=100 --click 150,200"},
      {"5 kt, readout", "--set 61=5 --click 150,200"},
      {"160 kt", "--set 61=160"},
      {"210 kt (stop)", "--set 61=250"}}},
    {"Kestrum",
     "Rpm",
     {{"stopped, 0 h", "--set 390=0 --set 607=0"},
      {"2400, readout, 1234.5 h", "--set 390=2400 --set 607=4444200 --click 150,250"},
      {"1000, readout, 0.5 h", "--set 390=1000 --set 607=1800 --click 150,250"},
      {"3500 (end), 9999.9 h", "--set 390=3500 --set 607=35999640"}}},
    {"Kestrum",
     "Man",
     {{"10 inHg, 4 gph", "--set 391=707.264 --set 137=2"},
      {"25 inHg, 10 gph, readouts", "--set 391=1768.16 --set 137=10 --click 150,250"},
      {"35 inHg, 24 gph, readouts", "--set 391=2475.424 --set 137=24 --click 150,250"},
      {"20 inHg, 16 gph", "--set 391=1414.528 --set 137=16"}}},
    {"Kestrum",
     "Altimetro",
     {{"0 ft, 29.92", "--set 74=0 --set 76=29.92"},
      {"1234 ft, 30.12, readout", "--set 74=1234 --set 76=30.12 --click 150,180"},
      {"12,780 ft, 28.10", "--set 74=12780 --set 76=28.1"},
      {"8500 ft, 31.50", "--set 74=8500 --set 76=31.5"}}},
    {"Kestrum",
     "Altimetro2",
     {{"0 ft, 29.92", "--set 74=0 --set 76=29.92"}, {"3450 ft, 29.92, readout", "--set 74=3450 --set 76=29.92 --click 150,180"}}},
    {"Kestrum",
     "Turn",
     {{"level", "--set 70=0 --set 69=0"},
      {"standard rate left, ball out", "--set 70=-546 --set 69=-60"},
      {"standard rate right", "--set 70=546 --set 69=40"},
      {"off flag, stop", "--set-int 279=1 --set 70=900 --set 69=115"}}},
    {"Kestrum",
     "hsi",
     {{"N, course N, TO, centred",
       "--set 84=0 --set 854=0 --set 45=0 --set 855=0 --set 107=0 --set-int 43=1 --set 44=1 --set 831=1"},
      {"hdg 30, crs 75, TO, half right, GS low, readouts",
       "--set 84=30 --set 854=75 --set 45=75 --set 855=120 --set 107=120 --set-int 43=1 --set 40=-40 --set 44=1 "
       "--set 850=0.6 --set 831=1 --click 150,200"},
      {"hdg 200, crs 180, FROM, full left",
       "--set 84=200 --set 854=180 --set 45=180 --set 855=250 --set 107=250 --set-int 43=2 --set 40=80.6 --set 831=1"},
      {"no signal: NAV and GS flags", "--set 84=0 --set 854=0 --set 45=0 --set-int 43=0 --set 44=0"}}},
    {"Navrel",
     "Vor1",
     {{"at load: no signal", ""},
      {"TO, centred, GS received", "--set 854=0 --set-int 43=1 --set 44=1"},
      {"crs 45, half right, GS half down, readout",
       "--set 854=45 --set-int 43=1 --set 849=0.5 --set 44=1 --set 850=0.5 --click 150,150"},
      {"crs 300, full left, FROM, GS up", "--set 854=300 --set-int 43=2 --set 849=-1 --set 44=1 --set 850=-1"},
      {"full right, GS full down", "--set 854=120 --set-int 43=1 --set 849=1 --set 44=1 --set 850=1"}}},
    {"Navrel",
     "Vor2",
     {{"at load: no signal", ""},
      {"TO, centred", "--set 54=0 --set-u16 52=1"},
      {"crs 135, half left, readout", "--set 54=135 --set-u16 52=1 --set 50=-63.5 --click 150,150"},
      {"FROM, full right", "--set 54=270 --set-u16 52=2 --set 50=127"},
      {"full left", "--set 54=30 --set-u16 52=1 --set 50=-127"}}},
    {"Navrel",
     "DME",
     {{"off", ""},
      {"on: 12 nm, 120 kt, 6 min", "--click 230,210 --set 31=12.4 --set 32=120"},
      {"on: 100 nm, 6 kt, 1000 min", "--click 230,210 --set 31=100 --set 32=6"},
      {"on: no reply, channel 2", "--click 230,210 --click 220,90 --set 35=-1 --set 36=-1"}}},
    {"Chronel",
     "Adf",
     {{"card 0, bearing 0", "--set 22=0 --set 39=0"},
      {"card 90, bearing 45, readout", "--set 22=90 --set 39=45 --click 150,180"},
      {"card 5, readout", "--set 22=5 --set 39=200 --click 150,180"},
      {"card 270, bearing 270", "--set 22=270 --set 39=270"}}},
    {"Chronel",
     "Clock",
     {{"09:05:07, 59 F", "--set 3=9 --set 4=5 --set 5=7 --set 350=0.05859375"},
      {"hours selected", "--set 3=14 --set 4=30 --set 5=0 --set 350=0.05859375 --click 55,150"},
      {"volts", "--set 3=23 --set 4=59 --set 5=59 --set 752=28.1 --click 157,27"},
      {"-20 C", "--set 3=0 --set 4=0 --set 5=0 --set 350=-0.078125 --set 335=1"}}},
};

}  // namespace tools
