# Completion of tunevault-cli's command line for bash: the commands, each
# command's options, the values of --sort and --format, folders for scan and
# files for compare, find, doubles, group and for every output.

_tunevault_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  # bash splits "--format=json" at the '=' into three words.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD-2]}
  fi
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'scan compare find doubles group catalogue give --help --version' -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]} options formats i
  case $command in
    scan)
      options='--subdirs --sort --inverted --tag --tags --audio --output --format --help -s -t -o -h'
      formats='list tsv csv json m3u html'
      ;;
    compare)
      options='--own --friend --loose --own-output --friend-output --pairs --better --output --format --catalogue --help -l -o -h'
      formats='list tsv csv json html'
      ;;
    find)
      options='--format --catalogue --help -h'
      formats='tsv csv json html'
      ;;
    doubles)
      options='--loose --format --catalogue --help -l -h'
      formats='tsv csv json html'
      ;;
    group)
      options='--person --for --loose --output --format --help -l -o -h'
      formats='tsv csv json html'
      ;;
    catalogue)
      if ((COMP_CWORD == 2)); then
        mapfile -t COMPREPLY < <(compgen -W 'add list rescan remove export' -- "$cur")
        return
      fi
      options='--label --format --output --help -h'
      formats='tsv csv json m3u'
      ;;
    give)
      options='--catalogue --to --dry-run --m3u --loose --help -l -h'
      formats=''
      ;;
    *) return ;;
  esac

  case $prev in
    --sort)
      mapfile -t COMPREPLY < <(compgen -W 'artist songname size' -- "$cur")
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
      return
      ;;
    --tag | -t | --label | --person) return ;;
    --to)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --output | -o | --own-output | --friend-output | --pairs | --better | --own | --friend | --for | --m3u)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
  esac

  local options_ended=
  for ((i = 2; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_ended=1
  done
  if [[ -z $options_ended && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  if [[ $command == scan ]]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
} &&
  complete -F _tunevault_cli tunevault-cli
