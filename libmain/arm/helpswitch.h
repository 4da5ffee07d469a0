#pragma once

class TVirtualArm;

// The command line asks for the help of switches: "/?" or "/h" ("-" in
// place of "/"), or "--help", as programs are commonly asked.
bool AsksForHelp(const TVirtualArm& arm);
