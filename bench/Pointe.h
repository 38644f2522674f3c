// The peak memory of a benchmark's child process: all it held resident (VmHWM), and its private
// part alone.
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// This process's peak resident memory, in MB.
inline double pointeMb() {
  std::ifstream status("/proc/self/status");
  std::string ligne;
  while (std::getline(status, ligne)) {
    if (ligne.rfind("VmHWM:", 0) == 0) return std::stod(ligne.substr(6)) / 1024.0;
  }
  return 0;
}

// The peak of this process's private memory (RssAnon), read every 10 ms by a thread of its own
// while it lives: VmHWM also counts the pages of the database file SQLite maps (up to 256 MB),
// which every process reading the file shares and the system takes back when it needs them.
class PointePrivee {
 public:
  PointePrivee() : fil_([this] { suivre(); }) {}
  ~PointePrivee() {
    fin_ = true;
    fil_.join();
  }
  double mb() {
    lire();
    return static_cast<double>(pointeKb_.load()) / 1024.0;
  }

 private:
  void lire() {
    std::ifstream status("/proc/self/status");
    std::string ligne;
    while (std::getline(status, ligne)) {
      if (ligne.rfind("RssAnon:", 0) != 0) continue;
      long kb = std::stol(ligne.substr(8));
      long avant = pointeKb_.load();
      while (kb > avant && !pointeKb_.compare_exchange_weak(avant, kb)) {
      }
      return;
    }
  }
  void suivre() {
    while (!fin_) {
      lire();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::atomic<long> pointeKb_{0};
  std::atomic<bool> fin_{false};
  std::thread fil_;
};
