// A module that is only there to be loaded: the remote-desktop driver looks
// for it by name among the process's modules.
extern "C" __declspec(dllexport) int standin_present() {
    return 1;
}
