# Sourced by the screenshot scripts: need_tools <command>... stops with the
# list of the commands that are missing and the packages that hold them.
need_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local packages=()
  for tool in "${missing[@]}"; do
    case $tool in
      Xvfb) packages+=(xvfb) ;;
      xwininfo) packages+=(x11-utils) ;;
      import | convert) packages+=(imagemagick) ;;
      *) packages+=("$tool") ;;
    esac
  done
  echo "missing: ${missing[*]} (packages: ${packages[*]});" \
    "scripts/install-deps.sh --screenshots installs them" >&2
  exit 1
}
